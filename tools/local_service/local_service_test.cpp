#include "tools/local_service/local_service.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tools/local_service/json_text.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/json/json_writer.h"

namespace wombat::local_service {
namespace {

// code tells whether the transfer worked and status what the server said. They are separate
// because a cut-off answer has both a failure and a status of 200, while a dropped one has no
// status and leaves 0.
struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
};

// libcurl may deliver a body in several pieces, so each is appended. Returning anything but the
// full size would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A plain libcurl request, so that these checks do not depend on the library's own client.
Reply fetch(const std::string& method, const std::string& url, const std::string& formBody = "",
            curl_mime* (*mime)(CURL*) = nullptr, long timeoutMs = 5000) {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Sets just the method's name; whether a body is sent, and in which form, is decided by the
  // options below.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  // Keeps libcurl from using signals for its timeouts, which could disturb other threads in this
  // process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_mime* parts = nullptr;
  // The parts are made by a callback because curl_mime_init() needs the handle created here. When
  // both are given, they win over formBody.
  if (mime) {
    parts = mime(curl);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, parts);
  } else if (!formBody.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, formBody.c_str());
  }
  reply.code = curl_easy_perform(curl);
  // Read even after a failure, since a truncated answer still carries its status.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  // The parts must live until the transfer is over. Freeing a null pointer does nothing, so
  // requests without parts need no test.
  curl_mime_free(parts);
  curl_easy_cleanup(curl);
  return reply;
}

class LocalServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { service.start(); }
  // The path is given without a leading slash: "users/5/events" is recorded as
  // "/v1/users/5/events".
  std::string url(const std::string& path) const { return service.baseUrl() + path; }
  LocalService service;
};

TEST_F(LocalServiceTest, RecordsMethodPathQueryFormAndHeaders) {
  const Reply reply = fetch("POST", url("users//events?auth_token=t%2B1&id_as_string=1"), "event=opened&params=a%26b");
  ASSERT_EQ(reply.code, CURLE_OK);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"meta":{"status":200},"data":{}})");
  const auto request = service.lastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->path, "/v1/users//events");
  // The double slash is an empty segment and is kept. As the pattern query below shows, a * in a
  // route also matches an empty segment.
  EXPECT_EQ(request->routePath, "users//events");
  EXPECT_EQ(request->rawQuery, "auth_token=t%2B1&id_as_string=1");
  EXPECT_EQ(request->queryNames(), (std::vector<std::string>{"auth_token", "id_as_string"}));
  EXPECT_EQ(request->queryValue("auth_token"), "t+1");
  // Decoded after the form is split: a%26b becomes a&b and does not start a new field.
  EXPECT_EQ(request->formValue("params"), "a&b");
  EXPECT_EQ(request->header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(service.requests("POST", "users/*/events").size(), 1u);
  EXPECT_TRUE(service.requests("GET", "users/*/events").empty());
}

TEST_F(LocalServiceTest, FaultsChangeTheAnswerForTheirRouteOnly) {
  const struct {
    const char* what;
    Fault fault;
    CURLcode code;
    long status;
    // An empty text here means that no body is sent at all, not that the body goes unchecked. The
    // truncated case delivers the first 16 of the usual answer's 33 bytes, and libcurl reports a
    // partial file because fewer bytes came than were announced.
    std::string body;
  } cases[] = {
      {"status", Fault::withStatus(503), CURLE_OK, 503, ""},
      {"error envelope", Fault::errorEnvelope(404, "not_found", "Dialog not found"), CURLE_OK, 404,
       R"({"meta":{"status":404,"error":"not_found","error_message":"Dialog not found"},"data":null})"},
      {"not json", Fault::notJson(), CURLE_OK, 200, "<html>Bad gateway</html>"},
      {"truncated", Fault::truncated(), CURLE_PARTIAL_FILE, 200, R"({"meta":{"status)"},
      {"dropped", Fault::dropped(), CURLE_GOT_NOTHING, 0, ""},
      {"delayed", Fault::delayed(std::chrono::milliseconds(20)), CURLE_OK, 200, R"({"meta":{"status":200},"data":{}})"},
  };
  for (const auto& c : cases) {
    // Leaves one fault in force per case, so an earlier one cannot shape this answer.
    service.clearFaults();
    service.setFault("POST", "users/*/setpresence", c.fault);
    const Reply reply = fetch("POST", url("users/5/setpresence"), "presence=online");
    EXPECT_EQ(reply.code, c.code) << c.what;
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(reply.body, c.body) << c.what;
    // A different route under the same user, to show that the fault's pattern does not spill over.
    const Reply other = fetch("POST", url("users/5/events"), "event=x");
    EXPECT_EQ(other.status, 200) << c.what;
  }
}

TEST_F(LocalServiceTest, DropOnAConnectionTheClientReusesStillReachesItAsAFailure) {
  // libcurl repeats a request once when a reused connection closes without an answer; the
  // stand-in must not let that hide the drop.
  CURL* curl = curl_easy_init();
  std::string sink;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "presence=online");
  const std::string target = url("users/5/setpresence");
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
  // Set after a first request has succeeded on the same handle, so the drop hits a connection that
  // libcurl keeps open and uses again.
  service.setFault("POST", "users/*/setpresence", Fault::dropped().times(1));
  EXPECT_EQ(curl_easy_perform(curl), CURLE_GOT_NOTHING);
  // The good request and the dropped one. If libcurl's repeat had been taken as a new request, the
  // count would be 3, and with the fault used up the call above would have succeeded.
  EXPECT_EQ(service.requestCount(), 2u);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  curl_easy_cleanup(curl);
}

TEST_F(LocalServiceTest, CountedFaultAppliesToTheNextRequestsOnly) {
  // Any method and a path of any depth: it matches users/5/setpresence as well as knowledgebase/7.
  // The count is shared by all routes, so these two requests use it up and the third is answered
  // normally.
  service.setFault("*", "**", Fault::withStatus(500).times(2));
  EXPECT_EQ(fetch("POST", url("users/5/setpresence"), "presence=online").status, 500);
  EXPECT_EQ(fetch("GET", url("knowledgebase/7")).status, 500);
  EXPECT_EQ(fetch("POST", url("users/5/setpresence"), "presence=online").status, 200);
  EXPECT_EQ(service.requestCount(), 3u);
}

TEST_F(LocalServiceTest, SilentRouteTimesOutTheClientAndStopStillReturns) {
  service.setFault("GET", "conversations/*", Fault::silent());
  // A short limit of 200 ms, since the route is not going to answer and the test has to sit it
  // out.
  const Reply reply = fetch("GET", url("conversations/1"), "", nullptr, 200);
  EXPECT_EQ(reply.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(service.requests("GET", "conversations/*").size(), 1u);
  // The service must be able to stop although it left a request unanswered; otherwise the test
  // would hang here.
  service.stop();
  EXPECT_FALSE(service.isRunning());
}

TEST_F(LocalServiceTest, FileReplyRecordsThePartsAndStoresTheFile) {
  const std::string dialogId = service.world().addDialog(service.world().addUser().id, "hi");
  const Reply reply =
      fetch("POST", url("conversations/" + dialogId + "/replyfile?filename=a.bin&random_id=77"), "", [](CURL* curl) {
        curl_mime* mime = curl_mime_init(curl);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, "file");
        curl_mime_filename(part, "a.bin");
        curl_mime_type(part, "application/octet-stream");
        // The length is passed because the data holds a zero byte. The line break followed by two
        // dashes looks like the start of a part boundary, so a careless parser would cut the file
        // there.
        curl_mime_data(part, "\x01\x02\r\n--\x00z", 7);
        return mime;
      });
  ASSERT_EQ(reply.code, CURLE_OK);
  EXPECT_EQ(reply.status, 200) << reply.body;
  const auto request = service.lastRequest();
  ASSERT_TRUE(request);
  const MultipartPart* part = request->part("file");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->filename, "a.bin");
  EXPECT_EQ(part->contentType, "application/octet-stream");
  EXPECT_EQ(part->bytes, std::string("\x01\x02\r\n--\x00z", 7));
  const auto dialog = service.world().dialog(dialogId);
  ASSERT_TRUE(dialog);
  // The seeded message and the file reply, which takes its random id from the query and not from a
  // form field.
  ASSERT_EQ(dialog->messages.size(), 2u);
  EXPECT_EQ(dialog->messages.back().randomId, 77);
  // The first stored file gets the id f1, and its bytes must match what was sent, zero byte
  // included.
  EXPECT_EQ(service.world().file("f1"), std::string("\x01\x02\r\n--\x00z", 7));
}

TEST_F(LocalServiceTest, AuthAcceptsOnlyTheHashOfTheUserIdUnderTheUserAuthKey) {
  // The key must equal the service's default user auth key. The 32-byte digest is written as 64
  // hex digits.
  const std::string good = ServiceWorld::hmacSha256Hex("test-user-auth-key", "host-user-1");
  EXPECT_EQ(good.size(), 64u);
  EXPECT_EQ(fetch("POST", url("auth/userappauth"), "user_id=host-user-1&hash=" + good).status, 200);
  // The same hash with a different user id is refused, so a hash cannot be carried over from one
  // user to another.
  EXPECT_EQ(fetch("POST", url("auth/userappauth"), "user_id=host-user-2&hash=" + good).status, 403);
  // RFC 4231, test case 2.
  EXPECT_EQ(ServiceWorld::hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST_F(LocalServiceTest, ConversationListPagesByNextAfter) {
  const std::string user = service.world().addUser().id;
  for (int i = 0; i < 3; ++i) service.world().addDialog(user, "dialog " + std::to_string(i));
  // The first number is the page size for conversations. Three dialogs, newest first, then need
  // two pages, and "dialog 0", the oldest, falls on the second.
  service.world().setPageSizes(2, 50);
  const Reply first = fetch("GET", url("users/" + user + "/conversations?after=&paginate_including=0"));
  ASSERT_EQ(first.status, 200);
  const size_t cursorAt = first.body.find("\"next_after\":\"");
  ASSERT_NE(cursorAt, std::string::npos) << first.body;
  // The searched text is 14 characters long, so the cursor starts 14 after its position and runs
  // to the next quote.
  const std::string cursor = first.body.substr(cursorAt + 14, first.body.find('"', cursorAt + 14) - cursorAt - 14);
  const Reply second = fetch("GET", url("users/" + user + "/conversations?after=" + cursor));
  // The last page leaves the cursor out altogether, which tells a client to stop asking.
  EXPECT_EQ(second.body.find("next_after"), std::string::npos) << second.body;
  EXPECT_NE(second.body.find("dialog 0"), std::string::npos) << second.body;
  EXPECT_EQ(second.body.find("dialog 2"), std::string::npos) << second.body;
}

TEST_F(LocalServiceTest, AConversationTheUserStartsIsTheChatsOwnKindAndSeededOnesArePlainChats) {
  const std::string user = service.world().addUser().id;
  const Reply started = fetch("POST", url("users/" + user + "/startconversation"), "body=Hello");
  ASSERT_EQ(started.status, 200) << started.body;
  const auto dialogs = service.world().dialogsOf(user);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs.front().type, "popup_chat");
  // Checked in the JSON answer as well as in the world's record, since clients see only the
  // former.
  EXPECT_NE(fetch("GET", url("conversations/" + dialogs.front().id)).body.find(R"("type":"popup_chat")"),
            std::string::npos);
  // Without a type argument addDialog() makes a plain chat.
  EXPECT_EQ(service.world().dialog(service.world().addDialog(user, "seeded"))->type, "chat");
}

TEST_F(LocalServiceTest, ARepliesTypeIsKeptAndAnEmptyOrMissingOneIsAUserReply) {
  const std::string user = service.world().addUser().id;
  const std::string dialog = service.world().addDialog(user, "first");
  // Three forms: an empty type, no type at all, and a type that must be kept as given.
  for (const char* form : {"body=a&random_id=5&type=", "body=b&random_id=6", "body=c&type=reply_admin"}) {
    ASSERT_EQ(fetch("POST", url("conversations/" + dialog + "/reply"), form).status, 200) << form;
  }
  const auto messages = service.world().dialog(dialog)->messages;
  // The dialog's first message and the three replies, so the replies start at index 1.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1].type, "reply_user");
  EXPECT_EQ(messages[1].randomId, 5);
  EXPECT_EQ(messages[2].type, "reply_user");
  EXPECT_EQ(messages[3].type, "reply_admin");
}

// The stand-in writes text with the client library's own writer, so the two never differ in the bytes
// of one string (escapes of "/" and control bytes, U+FFFD for invalid UTF-8).
TEST(LocalServiceJsonText, StringsAndKeysAreWrittenAsTheLibraryWritesThem) {
  const struct {
    const char* what;
    std::string text;
    bool validUtf8;
  } cases[] = {
      {"empty", "", true},
      {"slashes of a URL and a closing tag", "http://h/p</p>", true},
      {"quote and backslash", "say \"hi\" \\ bye", true},
      {"named control escapes", "\n\r\t\b\f", true},
      {"other control bytes", std::string("\x01\x1f\x00", 3), true},
      {"delete and non-ASCII", "\x7f Привет ✓ \xF0\x9F\x98\x80", true},
      {"invalid UTF-8", "bad \xff and cut \xC3", false},
  };
  for (const auto& c : cases) {
    // The text serves as a key and as a value in one document, so the escaping of both is compared
    // at once.
    const std::string ours = Json::object({{c.text, Json::array({c.text})}}).dump();
    const auto library = encodeJson(JsonValue::object({{c.text, JsonValue::array({JsonValue::string(c.text)})}}));
    ASSERT_TRUE(library.has_value()) << c.what;
    EXPECT_EQ(ours, *library) << c.what;
    EXPECT_EQ(Json(c.text).dump(), *encodeJson(JsonValue::string(c.text))) << c.what;
    // Invalid bytes are written as U+FFFD, so reading the document back cannot give the original
    // text; the round trip is checked for valid texts only.
    if (!c.validUtf8) continue;
    const auto read = JsonValue::parse(ours);
    ASSERT_TRUE(read.ok()) << c.what << ": " << ours;
    EXPECT_EQ(*read, JsonValue::object({{c.text, JsonValue::array({JsonValue::string(c.text)})}})) << c.what;
  }
}

TEST(LocalServiceJsonText, DocumentsKeepMemberOrderRawTextAndNumbers) {
  Json document = Json::object({{"b", 1},
                                {"a", Json::array({nullptr, true, 2.5, Json::raw(R"({"x":"1/2"})")})},
                                {"n", std::numeric_limits<double>::quiet_NaN()}});
  // Setting a key that exists replaces its value in place, so b stays first. A NaN, which JSON
  // cannot express, comes out as null.
  document.set("b", "http://h/p");
  // The slashes of the string are escaped, but the one in the raw text is not, because raw text is
  // copied in without being looked at.
  EXPECT_EQ(document.dump(), R"({"b":"http:\/\/h\/p","a":[null,true,2.5,{"x":"1/2"}],"n":null})");
  std::string out = "prefix ";
  // Adds to what the string already holds and does not clear it first.
  document.appendTo(out);
  EXPECT_EQ(out, "prefix " + document.dump());
}

}  // namespace
}  // namespace wombat::local_service

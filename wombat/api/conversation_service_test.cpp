#include "wombat/api/conversation_service.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "wombat/api/api_error.h"
#include "wombat/api/api_test_support.h"
#include "wombat/api/path_segment.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/image/jpeg_recompression.h"
#include "wombat/platform/image/jpeg_test_support.h"

namespace wombat {
namespace {

using local_service::RecordedRequest;
using Names = std::vector<std::string>;

/// A tiny valid JPEG (8x8 grey), made with libjpeg through the recompression helper's encoder.
std::string tinyJpeg();

// Holds one signed-in user, one dialog and a service whose settings are of the library's own kind,
// so from_user is 1 unless a test builds another service.
class ConversationServiceTest : public testsupport::ApiTest {
 protected:
  ConversationServiceTest() {
    user = service.world().addUser();
    dialogId = service.world().addDialog(user.id, "hello");
    conversations = std::make_shared<ConversationService>(
        std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id));
  }

  // Gives an empty record when nothing was received, so a missing request shows up as failed
  // comparisons and not as access to an empty optional.
  RecordedRequest last() { return service.lastRequest().value_or(RecordedRequest{}); }

  // The stream is a temporary that is destroyed at the end of its statement, so the bytes are
  // flushed and the file closed before the path is returned.
  std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
    const auto path = files.directory() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The files the user sends, in a folder of the test's own.
  bundle::TemporaryBundle files;
  local_service::WorldUser user;
  std::string dialogId;
  std::shared_ptr<ConversationService> conversations;
};

// Covers an empty cursor, a plain one and one with a space. Double encoding would turn "a b" into
// a%2520b, which the raw comparison catches and a decoded one could miss.
TEST_F(ConversationServiceTest, DialogListQueryCarriesPagingAndRecipientType) {
  struct Case {
    std::string cursor;
    std::string rawAfter;  // how "after" reaches the server, undecoded
  } cases[] = {
      {"", ""}, {"1700000000.5", "1700000000.5"}, {"a b", "a%20b"},  // encoded once, not twice
  };
  for (const auto& c : cases) {
    auto events = run(conversations->getDialogs(c.cursor));
    ASSERT_EQ(events.values.size(), 1u) << c.cursor;
    EXPECT_TRUE(events.completed);
    const auto request = last();
    EXPECT_EQ(request.method, "GET");
    // The "{path_root}" placeholder in the target's path has been replaced by the user's own root
    // by the time the request arrives.
    EXPECT_EQ(request.routePath, "users/" + user.id + "/conversations");
    // Only the paging names and "after" come from the target's task; the token, id format and
    // recipient type are added on the way out.
    EXPECT_EQ(request.queryNames(), (Names{"after", "auth_token", "id_as_string", "paginate_direction",
                                           "paginate_including", "recipient_type"}));
    // The trailing "&" marks the end of the value. Without it, the empty cursor's "after=" would
    // match any cursor.
    EXPECT_NE(request.rawQuery.find("after=" + c.rawAfter + "&"), std::string::npos) << request.rawQuery;
    EXPECT_EQ(request.queryValue("paginate_including"), "0");
    EXPECT_EQ(request.queryValue("paginate_direction"), "before");
    EXPECT_EQ(request.queryValue("recipient_type"), "sdk");
  }
  // The page holds exactly the dialog created by the fixture, which shows that an empty cursor
  // selects the newest entries.
  auto page = run(conversations->getDialogs(""));
  ASSERT_TRUE(page.values.at(0).succeed());
  ASSERT_EQ(page.values[0].successValue()->data.size(), 1u);
  EXPECT_EQ(page.values[0].successValue()->data[0].id, dialogId);
}

TEST_F(ConversationServiceTest, OneDialogIsFetchedOnceAndReplayedToLateSubscribers) {
  auto dialog = conversations->get(dialogId);
  // Counting starts here, so the single request expected below covers both subscriptions to the
  // same stream.
  service.clearRequests();
  auto first = run(dialog);
  // This subscription begins after the first has finished, so its value must come from the replay
  // and not from a request still under way.
  auto late = run(dialog);
  EXPECT_EQ(service.requestCount(), 1u);
  ASSERT_EQ(first.values.size(), 1u);
  ASSERT_EQ(late.values.size(), 1u);
  EXPECT_TRUE(late.completed);
  EXPECT_EQ(late.values[0].successValue()->data.id, dialogId);
  EXPECT_EQ(last().queryNames(), (Names{"auth_token", "id_as_string"}));
}

TEST_F(ConversationServiceTest, StartAndReplySendTheirFormsWithAuthenticationInTheBody) {
  auto started = run(conversations->start("first words"));
  ASSERT_TRUE(started.values.at(0).succeed());
  auto request = last();
  EXPECT_EQ(request.routePath, "users/" + user.id + "/startconversation");
  // An empty query proves that the token moved into the form together with the message, as
  // expected for a POST with parameters.
  EXPECT_EQ(request.rawQuery, "");
  EXPECT_EQ(request.formNames(), (Names{"auth_token", "body", "id_as_string"}));
  EXPECT_EQ(request.formValue("body"), "first words");

  // With no body JSON the field is absent from the form names, not present with an empty value.
  run(conversations->reply(dialogId, "hi", "1700000000", "reply_user", std::nullopt));
  request = last();
  EXPECT_EQ(request.routePath, "conversations/" + dialogId + "/reply");
  EXPECT_EQ(request.formNames(), (Names{"auth_token", "body", "from_user", "id_as_string", "random_id", "type"}));
  // Booleans reach the server as digits: true is "1" here, and the application session below sends
  // "0".
  EXPECT_EQ(request.formValue("from_user"), "1");
  EXPECT_EQ(request.formValue("random_id"), "1700000000");

  run(conversations->reply(dialogId, "hi", "1", "reply_user", std::string(R"({"a":1})")));
  EXPECT_EQ(last().formValue("body_json"), R"({"a":1})");

  // Same user and token, with only the connection type changed, so the different from_user value
  // can come from nothing else.
  auto appService = std::make_shared<ConversationService>(
      std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::app, user.token, "7", user.id));
  run(appService->reply(dialogId, "hi", "1", "reply_user", std::nullopt));
  EXPECT_EQ(last().formValue("from_user"), "0");
}

TEST_F(ConversationServiceTest, MarkReadPairsTheResultWithItsDialogAndTakesANullPayload) {
  auto events = run(ConversationService::markReadPair(conversations, dialogId));
  ASSERT_EQ(events.values.size(), 1u);
  EXPECT_EQ(events.values[0].first, dialogId);
  ASSERT_TRUE(events.values[0].second.succeed());
  // The result is a success and its data is still empty: a null payload must not be decoded as a
  // failure.
  EXPECT_FALSE(events.values[0].second.successValue()->data.has_value());
  const auto request = last();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.routePath, "conversations/" + dialogId + "/markread");
  // This POST has no parameters of its own, so authentication stays in the query and the body is
  // empty, unlike the forms of start and reply.
  EXPECT_EQ(request.queryNames(), (Names{"auth_token", "id_as_string"}));
  EXPECT_EQ(request.body, "");
}

TEST_F(ConversationServiceTest, IdsFromOutsideStayOneEncodedPathSegment) {
  // The id mixes a parent step, slashes, a question mark and an equals sign, each of which could
  // change the route or query if it were left unencoded.
  run(conversations->markRead("../1?x=y/z"));
  const auto request = last();
  // There are exactly three segments, and the middle one decodes to the whole id, slashes
  // included.
  EXPECT_EQ(request.routeSegments, (Names{"conversations", "../1?x=y/z", "markread"}));
  EXPECT_EQ(request.rawQuery, "auth_token=" + user.token + "&id_as_string=1");
  // Dots normally need no encoding in a URL, but a segment of just ".." means the parent
  // directory, so both dots are encoded.
  EXPECT_EQ(encodedPathSegment(".."), "%2E%2E");
}

TEST_F(ConversationServiceTest, FileRepliesStreamOrRecompressJpegAndFailLocallyWhenUnreadable) {
  const std::string jpeg = tinyJpeg();
  // Stops early if the encoder produced nothing, since empty bytes would make the comparisons
  // below meaningless.
  ASSERT_FALSE(jpeg.empty());

  auto sent = run(conversations->replyFile(dialogId, writeFile("photo.jpeg", jpeg), "55"));
  ASSERT_EQ(sent.values.size(), 1u);
  auto request = last();
  EXPECT_EQ(request.routePath, "conversations/" + dialogId + "/replyfile");
  EXPECT_EQ(request.queryValue("filename"), "photo.jpeg");
  EXPECT_EQ(request.queryValue("random_id"), "55");
  ASSERT_NE(request.part("file"), nullptr);
  // Compares with the helper's own output at the same quality argument, so the test relies on
  // recompression giving equal bytes for equal input.
  EXPECT_EQ(request.part("file")->bytes, image::recompressJpeg(jpeg, 0).value());

  // Other spellings of the extension go as they are, streamed from the file.
  for (const char* name : {"photo.JPEG", "photo.jpg", "notes.txt"}) {
    run(conversations->replyFile(dialogId, writeFile(name, jpeg), "56"));
    request = last();
    ASSERT_NE(request.part("file"), nullptr) << name;
    EXPECT_EQ(request.part("file")->bytes, jpeg) << name;
    // For a streamed file the target sets no part name, so this name has to come from the path.
    EXPECT_EQ(request.part("file")->filename, name);
  }

  // A ".jpeg" that is not a picture is sent as its own bytes.
  run(conversations->replyFile(dialogId, writeFile("broken.jpeg", "not a jpeg"), "57"));
  EXPECT_EQ(last().part("file")->bytes, "not a jpeg");

  // An unreadable ".jpeg" sends nothing and fails with noData.
  service.clearRequests();
  // The read fails before the provider is asked for anything, which is why the request count stays
  // at zero.
  auto failed = run(conversations->replyFile(dialogId, "/nonexistent/dir/x.jpeg", "58"));
  EXPECT_EQ(service.requestCount(), 0u);
  // The optional is empty both when there was no error and when it had another type, so the
  // assertion below covers both.
  auto error = errorAs<ApiError>(failed.error);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), ApiError::Kind::noData);
}

TEST_F(ConversationServiceTest, AReleasedServiceSendsNothing) {
  // The stream is built while the service is alive and subscribed only after its release; it must
  // not keep the provider alive by itself.
  auto stream = conversations->getDialogs("");
  conversations.reset();
  service.clearRequests();
  auto events = std::make_shared<testsupport::Events<WBResult<WBResponse<std::vector<Dialog>>>>>();
  auto subscription = stream.subscribe([events](const auto& v) { events->values.push_back(v); });
  // The run() helper expects the stream to end within ten seconds. Here nothing is expected to
  // arrive, so the queue just runs for a fixed 100 ms.
  scope.queue().runFor(std::chrono::milliseconds(100));
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_TRUE(events->values.empty());
}

std::string tinyJpeg() {
  // An 8x8 grey gradient compressed with libjpeg.
  return image::encodeTestJpeg(8, 8, 1, 90, [](unsigned y, unsigned char* row) {
    // The largest sample is 7 * 30 + 7 * 2 = 224, so the gradient fits a byte without wrapping.
    for (int x = 0; x < 8; ++x) row[x] = static_cast<unsigned char>(x * 30 + y * 2);
  });
}

}  // namespace
}  // namespace wombat

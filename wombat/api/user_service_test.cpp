/*
 * Runs UserService against a local HTTP service and checks both directions: the exact route, query
 * and form of the requests, and the result each prepared reply turns into. The fixture supplies
 * fixed settings and a fixed device, so expected bodies can be written out in full. answer()
 * replaces one reply on a route; without it the local service gives its own reply, which the tests
 * expect to succeed.
 */
#include "wombat/api/user_service.h"

#include "wombat/api/api_test_support.h"
#include "wombat/platform/crypto/hmac.h"

namespace wombat {
namespace {

using local_service::Fault;

/// The user record as the service reads it: "data"."user"."id" required, "data"."auth_token" optional.
struct TestUser {
  std::string id;
  // None unless the reply holds a string token; auth then overwrites it with what authTokenOf
  // found.
  std::optional<std::string> token;
  // A missing or wrongly typed level is handed on as a null pointer, so every such failure ends at
  // the one check of the id. For {"data":{}} there is no "user", and the result is keyNotFound.
  static Decoded<TestUser> decode(const JsonValue& body) {
    const auto* root = body.ifObject();
    const auto* data = root ? root->find("data") : nullptr;
    const auto* dataObject = data && data->has_value() ? (*data)->ifObject() : nullptr;
    const auto* user = dataObject ? dataObject->find("user") : nullptr;
    const auto id = user && user->has_value() ? (*user)->getString("id") : std::nullopt;
    if (!id) return DecodeError::keyNotFound();
    TestUser decoded{*id, std::nullopt};
    // dataObject cannot be null here, since the id was reached through it. A token that is not a
    // string is left as none instead of failing the decoding.
    if (const auto* token = dataObject->find("auth_token"); token && token->has_value()) {
      if (const auto* text = (*token)->ifString()) decoded.token = *text;
    }
    return decoded;
  }
};

// The space and the apostrophe in the name make the connect form show percent-encoding: %20 and
// %27.
struct FixedDevice : device::DeviceInfo {
  std::string systemVersion() const override { return "17.2"; }
  std::string deviceName() const override { return "Ann's phone"; }
  std::string installIdentifier() const override { return "00000000-0000-4000-8000-000000000000"; }
};

class UserServiceTest : public testsupport::ApiTest {
 protected:
  // Token, application id and user id, in that order: T1 comes back in the query and u1 in the
  // presence path.
  std::shared_ptr<NetworkSettings> settings =
      std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "T1", "7", "u1");
  // Services keep a reference to the device; as a fixture member it outlives those a test creates.
  FixedDevice device;

  // Gets a Messenger from a connect reply, because auth only passes it through to its result. This
  // connect is recorded by the local service too, so the auth test reads the last request.
  Messenger connectedMessenger() {
    UserService users(nullptr, device);
    auto connected = run(users.connect<TestUser>("test-api-key", "1.0"));
    // ASSERT cannot be used in a method that returns a value; at(0) throws instead when the stream
    // gave nothing.
    EXPECT_EQ(connected.values.size(), 1u);
    EXPECT_TRUE(connected.values.at(0).succeed());
    return connected.values.at(0).success()->second;
  }

  /// Answers the next request on `route` with `status` and `body`.
  void answer(const std::string& route, int status, std::string body) {
    // One request uses the fault up, so loops must call this again before each request.
    service.setFault("POST", route, Fault::withStatus(status, std::move(body)).times(1));
  }
};

TEST_F(UserServiceTest, ConnectSendsTheSessionForm) {
  UserService users(nullptr, device);
  const auto connected = run(users.connect<TestUser>("test-api-key", "1.2.3"));
  ASSERT_EQ(connected.values.size(), 1u);
  ASSERT_TRUE(connected.values[0].succeed());
  EXPECT_FALSE(connected.values[0].success()->first.id.empty());

  const auto request = *service.lastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.routePath, "connect");
  // Null settings became empty sdk settings, so auth_token is sent without a value rather than
  // left out.
  EXPECT_EQ(request.rawQuery, "auth_token=&id_as_string=1");
  // The form comes out sorted by key, not in the order UserTarget::task lists it, and flags are
  // written as 0 and 1.
  EXPECT_EQ(request.body,
            "api_key=test-api-key&browser=iOS%20sdk%201.2.3&device=Ann%27s%20phone&device_type=phone"
            "&include_auto_events=0&include_js_scripts=0&include_push_domain=0&os=iOS%2017.2&start_session=1"
            "&start_session_random_id=" +
                users.sessionId() + "&token_type=usersdkios");
}

TEST_F(UserServiceTest, OneSessionIdPerService) {
  UserService first(settings, device);
  UserService second(settings, device);
  EXPECT_EQ(first.sessionId().size(), 32u);
  // npos means no character lies outside the set, so neither a hyphen nor a lower-case digit is
  // left.
  EXPECT_EQ(first.sessionId().find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(first.sessionId(), second.sessionId());
  run(first.connect<TestUser>("test-api-key", "1"));
  run(first.connect<TestUser>("test-api-key", "1"));
  const auto requests = service.requests("POST", "connect");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].formValue("start_session_random_id"), first.sessionId());
  EXPECT_EQ(requests[1].formValue("start_session_random_id"), first.sessionId());
  EXPECT_EQ(requests[0].rawQuery, "auth_token=T1&id_as_string=1");
}

TEST_F(UserServiceTest, ConnectReplies) {
  // Enough for the user to decode; the row that uses it lacks messenger settings, so connect gets
  // one step further and fails there.
  const std::string user = R"({"id":"u9","is_banned":false,"has_conversations":false,"conversations_unread":[]})";
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> errorText;  // none: success
    // Set for a status above 399 whose body is no envelope: the stream then ends with a
    // DecodingError instead of giving an error result.
    bool streamFails;
  };
  // The 401 text is put together from "meta": status, "error" and "error_message". The rows with
  // status 200 pass errorAnswer and fail in decoding, so their text names the model that failed.
  const Case cases[] = {
      {401, R"({"meta":{"status":401,"error":"invalid_api_key","error_message":"Unknown"},"data":null})",
       "Error (status: 401) invalid_api_key: Unknown", false},
      {500, "<html>oops</html>", std::nullopt, true},
      {200, R"({"meta":{"status":200},"data":{"auth_token":"t","user":)" + user + "}}",
       "connect(withKey: withVersion:) Ошибка десериализации модели Messenger", false},
      {200, R"({"meta":{"status":200},"data":{}})", "connect(withKey: withVersion:) Ошибка десериализации модели User",
       false},
      {200, "not json", "connect(withKey: withVersion:) Ошибка десериализации модели User", false},
  };
  UserService users(settings, device);
  for (const auto& c : cases) {
    answer("connect", c.status, c.body);
    const auto events = run(users.connect<TestUser>("test-api-key", "1"));
    // This must come before errorText is used: the 500 row has none, yet it is not a success.
    if (c.streamFails) {
      EXPECT_TRUE(events.values.empty()) << c.body;
      EXPECT_TRUE(errorAs<DecodingError>(events.error)) << c.body;
      continue;
    }
    ASSERT_EQ(events.values.size(), 1u) << c.body;
    EXPECT_EQ(events.values[0].error()->text(), c.errorText) << c.body;
    // An error result is an ordinary value, so the stream still completes.
    EXPECT_TRUE(events.completed);
  }
}

TEST_F(UserServiceTest, AuthSendsTheHmacOfTheUserId) {
  const Messenger messenger = connectedMessenger();
  UserService users(settings, device);
  const auto events = run(users.auth<TestUser>("host-user-1", messenger, std::nullopt, "test-user-auth-key"));
  ASSERT_EQ(events.values.size(), 1u);
  ASSERT_TRUE(events.values[0].succeed()) << events.values[0].error()->text().value_or("");
  // The first star reaches the optional inside the result, the second the pair inside the
  // optional.
  const auto pair = **events.values[0].success();
  EXPECT_TRUE(pair.first.token && !pair.first.token->empty());

  const auto request = *service.lastRequest();
  EXPECT_EQ(request.routePath, "auth/userappauth");
  EXPECT_EQ(request.rawQuery, "auth_token=T1&id_as_string=1");
  // Made with the same function the service uses, so this checks which text is the key and which
  // the message, not the HMAC itself.
  const std::string hash = crypto::hmacSha256Hex("test-user-auth-key", "host-user-1");
  EXPECT_EQ(request.body, "hash=" + hash + "&user_id=host-user-1");
  EXPECT_EQ(UserService::authHash("", "k").size(), 64u);
}

TEST_F(UserServiceTest, AuthReplies) {
  const Messenger messenger = connectedMessenger();
  // The stale token must not survive: rows that fall back to this user expect the reply's token.
  const TestUser old{"old", std::string("stale")};
  const std::string user = R"("user":{"id":"u2"})";
  struct Case {
    const char* name;
    std::string body;
    // Rows without a token pass the old user as well, to show that it does not rescue such a
    // reply.
    bool withOldUser;
    std::optional<std::string> errorText;  // none: success
    std::string userId;
    std::string token;
  };
  const std::string bodyError = UserService::kAuthBodyError;
  // In the numeric row the user decodes without a token, and "12" comes from authTokenOf. With
  // data as JSON text, authTokenOf unwraps the string and finds S, but TestUser::decode sees no
  // object there, so the old user is kept and gets S.
  const Case cases[] = {
      {"full", R"({"meta":{"status":200},"data":{"auth_token":"N",)" + user + "}}", false, std::nullopt, "u2", "N"},
      {"token only, old user", R"({"meta":{"status":200},"data":{"auth_token":"N"}})", true, std::nullopt, "old", "N"},
      {"token only, no old user", R"({"meta":{"status":200},"data":{"auth_token":"N"}})", false, "Wrong old user", "",
       ""},
      {"null token", R"({"meta":{"status":200},"data":{"auth_token":null,)" + user + "}}", false, std::nullopt, "u2",
       ""},
      {"numeric token", R"({"meta":{"status":200},"data":{"auth_token":12,)" + user + "}}", false, std::nullopt, "u2",
       "12"},
      {"no token", R"({"meta":{"status":200},"data":{)" + user + "}}", true, "Wrong user serializator", "", ""},
      {"data as JSON text", R"({"meta":{"status":200},"data":"{\"auth_token\":\"S\"}"})", true, std::nullopt, "old",
       "S"},
      {"no data", R"({"meta":{"status":200}})", true, bodyError, "", ""},
      {"not json", "<html>", true, bodyError, "", ""},
      {"empty object", "{}", true, bodyError, "", ""},
  };
  UserService users(settings, device);
  for (const auto& c : cases) {
    answer("auth/userappauth", 200, c.body);
    const auto events =
        run(users.auth<TestUser>("host", messenger, c.withOldUser ? std::optional(old) : std::nullopt, "k"));
    ASSERT_EQ(events.values.size(), 1u) << c.name;
    const auto& result = events.values[0];
    if (c.errorText) {
      EXPECT_EQ(result.error()->text(), c.errorText) << c.name;
      continue;
    }
    ASSERT_TRUE(result.succeed()) << c.name << ": " << result.error()->text().value_or("");
    EXPECT_EQ((*result.success())->first.id, c.userId) << c.name;
    // The field is an optional, so the null-token row passes only with an empty text; none would
    // not equal it.
    EXPECT_EQ((*result.success())->first.token, c.token) << c.name;
  }
}

TEST_F(UserServiceTest, PresenceAndReleasedService) {
  auto users = std::make_unique<UserService>(settings, device);
  const auto presence = run(users->setPresence());
  ASSERT_EQ(presence.values.size(), 1u);
  EXPECT_TRUE(presence.values[0].succeed());
  const auto request = *service.lastRequest();
  EXPECT_EQ(request.routePath, "users/u1/setpresence");
  EXPECT_EQ(request.rawQuery, "auth_token=T1&id_as_string=1");
  EXPECT_EQ(request.body, "presence=online");

  // Drops the presence request above, so the count at the end covers only what follows.
  service.clearRequests();
  // The stream is cold: nothing is sent before subscribe, and by then the service that owned the
  // provider is gone.
  const auto stream = UserService::requestResult(UserTarget::setPresence(), users->provider());
  users.reset();
  // The callbacks hold these by reference, so they are declared before the subscription and
  // outlive it.
  int values = 0;
  int errors = 0;
  int completions = 0;
  auto subscription =
      stream.subscribe([&](const auto&) { ++values; }, [&](std::exception_ptr) { ++errors; }, [&] { ++completions; });
  // Accounts for the one request counted below; one sent by the released service would make it
  // two.
  UserService other(settings, device);
  run(other.setPresence());
  // The released service sent nothing, and its stream ended with an error instead of hanging.
  EXPECT_EQ(values, 0);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(service.requestCount(), 1u);
  subscription.dispose();
}

}  // namespace
}  // namespace wombat

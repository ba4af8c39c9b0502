/*
 * Checks which reply bodies User and Auth accept and, for User, the path reported with a refusal.
 * Both are driven through their text overloads by tables of bodies, so parsing and reading are
 * tested together. Each row carries its expected outcome and a name that is printed when the row
 * fails. One complete body for each type also goes through the shared round-trip helper.
 */
#include "wombat/model/user.h"

#include <gtest/gtest.h>

#include "wombat/model/coding_keys.h"
#include "wombat/model/record_test_support.h"

namespace wombat {
namespace {

using testing_support::decodeText;
using testing_support::expectRoundTrip;

// The body of a connect reply as the service sends it.
constexpr const char* kConnectReply = R"({
  "meta": {"status": 200},
  "data": {
    "auth_token": "tok-9f1c",
    "user": {"id": "5f2a", "is_banned": false, "has_conversations": true,
             "conversations_unread": ["101", "102"], "name": "Guest", "extra": {"x": 1}},
    "app": {"id": "app-1", "name": "Shop", "settings": {"color": "#336699"}}
  }
})";

TEST(UserTest, DecodesTheConnectReplyBody) {
  auto user = User::decode(std::string_view(kConnectReply));
  ASSERT_TRUE(user) << user.error().describe();
  // The two flags are isBanned, then hasConversations. Members that User does not read ("meta",
  // "app", "name", "extra") must not disturb the decode.
  EXPECT_EQ(*user, User("5f2a", "tok-9f1c", false, true, {"101", "102"}));
  expectRoundTrip<User>(kConnectReply);
}

TEST(UserTest, DecodeCases) {
  // `token` is compared after a successful decode and `failurePath` after a failed one, so a row
  // fills in at most the one that applies to it.
  struct Case {
    const char* name;
    const char* body;
    bool decodes;
    std::optional<std::string> token = std::nullopt;
    // Left empty, the path is not checked, as in the last three rows, where the body is no object
    // or no complete JSON.
    std::string failurePath = "";
  };
  const char* user =
      R"("user": {"id": "u", "is_banned": true, "has_conversations": false, "conversations_unread": []})";
  // Wraps members in the "data" object: body(user) gives {"data": {"user": {...}}}.
  auto body = [&](const std::string& data) { return R"({"data": {)" + data + "}}"; };
  // These strings need names because the table stores their c_str() pointers; a temporary would be
  // gone before the loop reads it.
  const std::string noToken = body(user);
  const std::string numericToken = body(std::string(R"("auth_token": 42, )") + user);
  const std::string nullToken = body(std::string(R"("auth_token": null, )") + user);
  const std::string objectToken = body(std::string(R"("auth_token": {}, )") + user);
  const Case cases[] = {
      {"no token", noToken.c_str(), true},
      {"numeric token", numericToken.c_str(), true},
      {"null token", nullToken.c_str(), true},
      {"object token", objectToken.c_str(), true},
      {"no conversations_unread", R"({"data": {"user": {"id": "u", "is_banned": true, "has_conversations": false}}})",
       false, std::nullopt, "data.user.conversations_unread"},
      {"number in conversations_unread",
       R"({"data": {"user": {"id": "u", "is_banned": true, "has_conversations": false, "conversations_unread": [1]}}})",
       false, std::nullopt, "data.user.conversations_unread[0]"},
      {"numeric id",
       R"({"data": {"user": {"id": 7, "is_banned": true, "has_conversations": false, "conversations_unread": []}}})",
       false, std::nullopt, "data.user.id"},
      {"flag as number",
       R"({"data": {"user": {"id": "u", "is_banned": 0, "has_conversations": false, "conversations_unread": []}}})",
       false, std::nullopt, "data.user.is_banned"},
      {"user at the root",
       R"({"user": {"id": "u", "is_banned": true, "has_conversations": false, "conversations_unread": []}})", false,
       std::nullopt, "data"},
      {"data is null", R"({"data": null})", false, std::nullopt, "data"},
      {"user is an array", R"({"data": {"user": []}})", false, std::nullopt, "data.user"},
      {"body is an array", "[]", false},
      {"empty text", "", false},
      {"truncated", R"({"data": {"user": {"id": "u")", false},
  };
  for (const auto& c : cases) {
    auto decoded = User::decode(std::string_view(c.body));
    // A wrong outcome ends the test at once, since the checks below read either the value or the
    // error.
    ASSERT_EQ(decoded.ok(), c.decodes) << c.name;
    if (decoded) {
      EXPECT_EQ(decoded->token, c.token) << c.name;
      // The rows that decode all share the `user` text above, whose "conversations_unread" is an
      // empty array.
      EXPECT_EQ(decoded->conversationsUnread, std::vector<std::string>{}) << c.name;
    } else if (!c.failurePath.empty()) {
      EXPECT_EQ(decoded.error().path, c.failurePath) << c.name;
    }
  }
}

TEST(UserTest, TokenIsTheOnlyFieldChangedAfterwards) {
  User user("u", std::nullopt, false, false, {});
  user.token = "new";
  EXPECT_EQ(user.token, "new");
  // The key in the body differs from the enumerator's name. The strings stand in arrays beside the
  // enums, so a change in the order of one but not the other would show here.
  EXPECT_EQ(rawValue(User::DataCodingKeys::token), "auth_token");
  EXPECT_EQ(rawValue(User::UserCodingKeys::conversationsUnread), "conversations_unread");
}

TEST(AuthTest, DecodeCases) {
  struct Case {
    const char* name;
    const char* body;
    // Does two jobs: the result word expected from a successful decode, or absent when the decode
    // must fail.
    std::optional<std::string> result;
  };
  // A numeric "auth_token" passes beside "user_exists" but fails beside "user_changing". In the
  // complete "user_changing" row "is_banned" is the number 1, which User would refuse; Auth
  // accepts it because it reads no more of the user than "id".
  const Case cases[] = {
      {"plain result", R"({"meta": {"status": 200}, "data": {"result": "ok"}})", "ok"},
      {"other word ignores the rest", R"({"data": {"result": "user_exists", "auth_token": 5}})", "user_exists"},
      {"user_changing complete",
       R"({"data": {"result": "user_changing", "auth_token": "t", "user": {"id": "u2", "is_banned": 1}}})",
       "user_changing"},
      {"user_changing without token", R"({"data": {"result": "user_changing", "user": {"id": "u2"}}})", std::nullopt},
      {"user_changing with numeric token",
       R"({"data": {"result": "user_changing", "auth_token": 1, "user": {"id": "u2"}}})", std::nullopt},
      {"user_changing without user id", R"({"data": {"result": "user_changing", "auth_token": "t", "user": {}}})",
       std::nullopt},
      {"user_changing with numeric user id",
       R"({"data": {"result": "user_changing", "auth_token": "t", "user": {"id": 3}}})", std::nullopt},
      {"no result", R"({"data": {}})", std::nullopt},
      {"result not text", R"({"data": {"result": true}})", std::nullopt},
      {"no data", R"({"result": "ok"})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto decoded = Auth::decode(std::string_view(c.body));
    ASSERT_EQ(decoded.ok(), c.result.has_value()) << c.name;
    if (decoded) {
      EXPECT_EQ(decoded->result, *c.result) << c.name;
      // Holds for "user_changing" too: the user's id is checked during the decode, then dropped.
      EXPECT_FALSE(decoded->user) << c.name;
    }
  }
  // In this raw string the token's `\/` reaches the parser as two characters, a JSON escape for a
  // plain slash.
  expectRoundTrip<Auth>(R"({"data": {"result": "user_changing", "auth_token": "t\/x", "user": {"id": "u2"}}})");
}

}  // namespace
}  // namespace wombat

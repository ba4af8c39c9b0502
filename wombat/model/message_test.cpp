/*
 * Fixes how messages, their actions, persons and bot answers are read from JSON, written back,
 * compared and looked up. Most decode cases take the shared admin message, change one member, and
 * check the resulting field or the key in the error, which separates members that must be well
 * formed from those that fall back to a default. Encode cases compare exact text and then decode
 * it again to show which fields survive. The remaining cases cover identity by id and the matching
 * rules of the list search.
 */
#include "wombat/model/message.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

#include "wombat/model/person.h"
#include "wombat/model/record_fixtures_test.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {
namespace {

using fixtures::kAdminMessage;
using fixtures::withMember;

using fixtures::kRemove;

// Reduces any decode error to null, for tests that need only the message or the fact of failure.
std::shared_ptr<Message> decodeText(std::string_view text) {
  auto decoded = decodeJsonText<std::shared_ptr<Message>>(text);
  return decoded.ok() ? *decoded : nullptr;
}

TEST(MessageDecode, ReadsAServerReply) {
  auto m = decodeText(kAdminMessage);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, "4711");
  EXPECT_EQ(m->randomId, 0);
  EXPECT_EQ(m->body, "<p>Hello! How can we help?</p>");
  EXPECT_EQ(m->type, "reply_admin");
  EXPECT_EQ(m->created, 1700000000);
  EXPECT_EQ(m->direction, "a2u");
  EXPECT_FALSE(m->read);
  EXPECT_EQ(m->sentVia, "web");
  EXPECT_EQ(m->replyType, "text");
  // The sender is kept as a raw JSON value, not as a Person, so its name is read by key.
  EXPECT_EQ(m->from.getString("name"), "Анна");
  EXPECT_EQ(m->conversation, "9001");
  EXPECT_EQ(m->bodyJson, std::nullopt);
  EXPECT_EQ(m->metaData->getString("page"), "/pricing");
  ASSERT_TRUE(m->attachments);
  EXPECT_EQ(m->attachments->getItemFromArray(0)->getString("id"), "981");
  EXPECT_EQ(m->expirationTime, std::nullopt);
  ASSERT_TRUE(m->actions);
  // The size is asserted before the elements are indexed; a shorter list ends the test here
  // instead of reading past its end.
  ASSERT_EQ(m->actions->size(), 2u);
  EXPECT_EQ((*m->actions)[0]->nextBranchId, "b2");
  EXPECT_EQ((*m->actions)[1]->nextBranchId, std::nullopt);
  EXPECT_EQ(m->edited, std::nullopt);
}

// One changed member and its outcome. The check runs only for rows that must decode, so failing
// rows leave it null; a row marked ok must supply one, because calling an empty std::function
// throws.
struct MessageMemberCase {
  const char* key;
  std::optional<std::string_view> replacement;  // JSON text; absent removes the member
  bool ok;
  std::function<void(const Message&)> check;
};

// The rows fall into two groups. Body, type, created, direction, sent_via, reply_type and from
// must be present, and a mistyped conversation also fails. Id, random_id, read, expiration_time,
// actions, edited and removed fall back to a default or to absent. Numbers count by value, not
// spelling: id 42.0 gives "42" and created 1.7e9 gives 1700000000, but 42.5 gives an empty id. The
// limits are probed too: 18446744073709551616 is 2^64 and empties the id, and 9223372036854775808
// is one above the largest int64 and fails created.
TEST(MessageDecode, MemberTable) {
  const MessageMemberCase cases[] = {
      {"id", R"("abc-1")", true, [](const Message& m) { EXPECT_EQ(m.id, "abc-1"); }},
      {"id", "-42", true, [](const Message& m) { EXPECT_EQ(m.id, "-42"); }},
      {"id", "42.0", true, [](const Message& m) { EXPECT_EQ(m.id, "42"); }},
      {"id", "42.5", true, [](const Message& m) { EXPECT_EQ(m.id, ""); }},
      {"id", "null", true, [](const Message& m) { EXPECT_EQ(m.id, ""); }},
      {"id", "true", true, [](const Message& m) { EXPECT_EQ(m.id, ""); }},
      {"id", kRemove, true, [](const Message& m) { EXPECT_EQ(m.id, ""); }},
      {"id", "18446744073709551616", true, [](const Message& m) { EXPECT_EQ(m.id, ""); }},
      {"random_id", R"("7")", true, [](const Message& m) { EXPECT_EQ(m.randomId, 0); }},
      {"random_id", "7", true, [](const Message& m) { EXPECT_EQ(m.randomId, 7); }},
      {"random_id", kRemove, true, [](const Message& m) { EXPECT_EQ(m.randomId, 0); }},
      {"read", R"("true")", true, [](const Message& m) { EXPECT_FALSE(m.read); }},
      {"read", "1", true, [](const Message& m) { EXPECT_FALSE(m.read); }},
      {"read", "true", true, [](const Message& m) { EXPECT_TRUE(m.read); }},
      {"body", kRemove, false, nullptr},
      {"body", "null", false, nullptr},
      {"body", "5", false, nullptr},
      {"type", kRemove, false, nullptr},
      {"created", R"("1700000000")", false, nullptr},
      {"created", "1.5", false, nullptr},
      {"created", "9223372036854775808", false, nullptr},
      {"created", "1.7e9", true, [](const Message& m) { EXPECT_EQ(m.created, 1700000000); }},
      {"direction", "[]", false, nullptr},
      {"sent_via", kRemove, false, nullptr},
      {"reply_type", "{}", false, nullptr},
      {"from", kRemove, false, nullptr},
      {"from", "null", true, [](const Message& m) { EXPECT_TRUE(m.from.isEmpty()); }},
      {"from", R"("system")", true, [](const Message& m) { EXPECT_EQ(m.from, JsonValue::string("system")); }},
      {"conversation", "9001", false, nullptr},
      {"conversation", "{}", false, nullptr},
      {"conversation", "null", true, [](const Message& m) { EXPECT_EQ(m.conversation, std::nullopt); }},
      {"conversation", kRemove, true, [](const Message& m) { EXPECT_EQ(m.conversation, std::nullopt); }},
      {"expiration_time", R"("soon")", true, [](const Message& m) { EXPECT_EQ(m.expirationTime, std::nullopt); }},
      {"expiration_time", "1700086400", true, [](const Message& m) { EXPECT_EQ(m.expirationTime, 1700086400); }},
      {"meta_data", "null", true, [](const Message& m) { EXPECT_EQ(m.metaData, std::nullopt); }},
      {"attachments", "5", true, [](const Message& m) { EXPECT_EQ(m.attachments, JsonValue::int_(5)); }},
      {"actions", R"([{"id":"a"}, 3])", true, [](const Message& m) { EXPECT_EQ(m.actions, std::nullopt); }},
      {"actions", R"({"id":"a"})", true, [](const Message& m) { EXPECT_EQ(m.actions, std::nullopt); }},
      {"actions", "[]", true, [](const Message& m) { EXPECT_EQ(m.actions->size(), 0u); }},
      {"actions", R"([{"id":5,"zzz":1}])", true,
       [](const Message& m) {
         // Inside a lambda a failed assertion leaves only the lambda, which is enough to keep the
         // indexing below from running on an empty list.
         ASSERT_EQ(m.actions->size(), 1u);
         // The numeric id of an action is dropped instead of being turned into text, unlike the id
         // of a message, and the unknown member is ignored.
         EXPECT_EQ((*m.actions)[0]->id, std::nullopt);
         EXPECT_EQ((*m.actions)[0]->body, std::nullopt);
       }},
      {"edited", "1700000500", true, [](const Message& m) { EXPECT_EQ(m.edited, 1700000500); }},
      {"removed", R"("yes")", true, [](const Message& m) { EXPECT_EQ(m.removed, std::nullopt); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::string(c.replacement.value_or("<removed>")));
    auto decoded = Message::decode(withMember(kAdminMessage, c.key, c.replacement));
    // Asserting here, not merely expecting, keeps the branches below from reading a value or an
    // error that the result does not hold.
    ASSERT_EQ(decoded.ok(), c.ok);
    if (c.ok) {
      c.check(**decoded);
    } else {
      EXPECT_EQ(decoded.error().path, c.key);
    }
  }
}

// For the exact type "article", a name inside an object body_json replaces the body. Scalars
// become their text, so 5 gives "5" and true gives "true"; null gives an empty body, and an object
// gives its JSON text with slashes escaped. An array as the name, a missing name, or a body_json
// that is not an object leaves the body alone. The "Article" row shows that the type is compared
// with case.
TEST(MessageDecode, ArticleRule) {
  struct Case {
    const char* type;
    std::optional<std::string_view> bodyJson;
    const char* body;
  };
  const Case cases[] = {
      {"article", R"({"name":"How to pay"})", "How to pay"},
      {"article", R"({"name":5})", "5"},
      {"article", R"({"name":2.5})", "2.5"},
      {"article", R"({"name":true})", "true"},
      {"article", R"({"name":null})", ""},
      {"article", R"({"name":{"ru":"a/b"}})", R"({"ru":"a\/b"})"},
      {"article", R"({"name":["x"]})", "original"},
      {"article", R"({"title":"x"})", "original"},
      {"article", R"(["name"])", "original"},
      {"article", "null", "original"},
      {"article", kRemove, "original"},
      {"Article", R"({"name":"How to pay"})", "original"},
      {"reply_admin", R"({"name":"How to pay"})", "original"},
  };
  for (const auto& c : cases) {
    // The replacement is parsed as JSON text, so the type needs its own quotes.
    JsonValue v = withMember(kAdminMessage, "type", std::string("\"") + c.type + "\"");
    // A known body makes it visible whether the rule replaced the text or kept it.
    v.mutableObject()->set("body", JsonValue::string("original"));
    // A JSON null is still a value here and is stored as a member; only an absent optional removes
    // body_json, so the two cases stay distinct.
    if (c.bodyJson) {
      v.mutableObject()->set("body_json", *JsonValue::parse(*c.bodyJson));
    } else {
      v.mutableObject()->remove("body_json");
    }
    auto decoded = Message::decode(v);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ((*decoded)->body, c.body) << c.type << " " << c.bodyJson.value_or("<none>");
  }
}

// Valid JSON of another kind at the root is rejected, even though many single members are read
// leniently.
TEST(MessageDecode, NotAnObjectFails) {
  for (const char* text : {"[]", "null", "\"m\"", "17"}) EXPECT_EQ(decodeText(text), nullptr) << text;
}

// Expiration time, actions, edited and removed are read but not written. The test sets two of them
// first, so their absence from the text cannot be put down to empty fields. The last check encodes
// the second message and expects identical text, which shows the form is stable after one pass.
TEST(MessageEncode, RoundTripDropsOnlyTheUnwrittenFields) {
  auto m = decodeText(kAdminMessage);
  ASSERT_TRUE(m);
  m->expirationTime = 5;
  m->edited = 6;
  const std::string text = *m->encode().asString();
  EXPECT_EQ(text.find("expiration_time"), std::string::npos);
  EXPECT_EQ(text.find("actions"), std::string::npos);
  EXPECT_NE(text.find(R"("avatar":"https:\/\/cdn.example.com\/a\/17.png")"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // also fixes the order of the first members.
  EXPECT_EQ(
      text.rfind(R"({"id":"4711","random_id":0,"body":"<p>Hello! How can we help?<\/p>","type":"reply_admin",)", 0),
      0u);

  auto again = decodeText(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, m->id);
  EXPECT_EQ(again->body, m->body);
  EXPECT_EQ(again->from, m->from);
  EXPECT_EQ(again->metaData, m->metaData);
  EXPECT_EQ(again->attachments, m->attachments);
  EXPECT_EQ(again->conversation, m->conversation);
  EXPECT_EQ(again->expirationTime, std::nullopt);
  EXPECT_EQ(again->actions, std::nullopt);
  EXPECT_EQ(again->edited, std::nullopt);
  EXPECT_EQ(again->removed, std::nullopt);
  EXPECT_EQ(again->encode().asString(), text);
}

// Conversation, body_json, meta_data and attachments are written as null instead of being left
// out. The trailing arguments 3, 4 and 5 fill the optional times that are not written, so none of
// them shows up in the expected text.
TEST(MessageEncode, AbsentOptionalsAreNull) {
  Message m("1", 0, "hi", "reply_user", 10, "u2a", false, "sdk_ios", "text", JsonValue(), std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, 3, 4, 5);
  EXPECT_EQ(m.encode().asString(),
            R"({"id":"1","random_id":0,"body":"hi","type":"reply_user","created":10,"direction":"u2a","read":false,)"
            R"("sent_via":"sdk_ios","reply_type":"text","from":null,"conversation":null,"body_json":null,)"
            R"("meta_data":null,"attachments":null})");
  EXPECT_EQ(m.actions, std::nullopt);
}

// A message wrapped as a JSON value through its base pointer must give the same text as its own
// encode, so the derived form has to be reached through Model.
TEST(MessageEncode, HeldAsModelWritesItsOwnForm) {
  auto m = decodeText(kAdminMessage);
  ASSERT_TRUE(m);
  std::shared_ptr<Model> asModel = m;
  EXPECT_EQ(JsonValue::model(asModel).asString(), m->encode().asString());
  // Infinity has no JSON form. The failure inside one member makes the whole text absent, not just
  // that member.
  m->metaData = JsonValue::double_(std::numeric_limits<double>::infinity());
  EXPECT_EQ(JsonValue::model(asModel).asString(), std::nullopt);
}

// Messages that differ in body and creation time are still equal while their ids agree. The hash
// must follow the same rule, since unordered containers require equal keys to have equal hashes;
// changing the id changes a message's identity and must not be done to a key already stored in
// one.
TEST(MessageIdentity, EqualityAndHashGoByIdAlone) {
  auto a = decodeText(kAdminMessage);
  auto b = decodeText(kAdminMessage);
  b->body = "something else";
  b->created = 1;
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(std::hash<Message>()(*a), std::hash<Message>()(*b));
  b->id = "4712";
  EXPECT_FALSE(*a == *b);
}

// Only the three fields that the search compares can be chosen; the others are empty, zero or
// absent.
std::shared_ptr<Message> makeMessage(std::string id, std::int64_t randomId, std::string type) {
  return std::make_shared<Message>(std::move(id), randomId, "", std::move(type), 0, "", false, "", "", JsonValue(),
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt);
}

// A match needs the same id, or the same non-zero random id together with the same type. Probe "9"
// with random id 7 finds the second entry as "reply_user" but nothing as "text". Id alone is
// enough: probe "1" finds the first entry although its type is "x".
TEST(MessageFind, MatchesByIdOrRandomIdAndType) {
  const std::vector<std::shared_ptr<Message>> list = {makeMessage("1", 0, "reply_user"),
                                                      makeMessage("2", 7, "reply_user")};
  EXPECT_EQ(find(list, *makeMessage("9", 7, "reply_user")), list[1]);
  EXPECT_EQ(find(list, *makeMessage("9", 7, "text")), nullptr);
  EXPECT_EQ(find(list, *makeMessage("9", 0, "reply_user")), nullptr);  // random id 0 never matches
  EXPECT_EQ(find(list, *makeMessage("1", 0, "x")), list[0]);
  // Of two matches the earlier wins.
  const std::vector<std::shared_ptr<Message>> both = {makeMessage("5", 7, "reply_user"),
                                                      makeMessage("2", 0, "reply_user")};
  // The first entry matches by random id 7 and type, the second by id "2", so an id match later in
  // the list does not win over an earlier random id match.
  EXPECT_EQ(find(both, *makeMessage("2", 7, "reply_user")), both[0]);
  EXPECT_EQ(find({}, *makeMessage("2", 7, "reply_user")), nullptr);
}

// Type is the one member whose absence or wrong kind fails in these rows; id and name become
// absent when they are not strings. A numeric id 17 is therefore dropped here, while a message
// would read it as "17".
TEST(PersonDecode, Table) {
  struct Case {
    const char* json;
    bool ok;
    std::optional<std::string> id;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {R"({"id":"17","type":"admin","name":"Анна","avatar":"a.png"})", true, "17", "Анна"},
      {R"({"id":17,"type":"admin"})", true, std::nullopt, std::nullopt},
      {R"({"id":null,"type":"admin","name":5})", true, std::nullopt, std::nullopt},
      {R"({"id":"17"})", false, std::nullopt, std::nullopt},
      {R"({"id":"17","type":3})", false, std::nullopt, std::nullopt},
      {R"([])", false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto person = decodeJsonText<std::shared_ptr<Person>>(c.json);
    auto admin = decodeJsonText<std::shared_ptr<Admin>>(c.json);
    ASSERT_EQ(person.ok(), c.ok) << c.json;
    // Each text is decoded both as Person and as Admin, and the two must agree on success. The id
    // is then checked on one and the name on the other.
    ASSERT_EQ(admin.ok(), c.ok) << c.json;
    if (c.ok) {
      EXPECT_EQ((*person)->id, c.id);
      EXPECT_EQ((*admin)->name, c.name);
    }
  }
}

// An absent id is written as null, and null reads back as absent, so the second encoding gives the
// same text.
TEST(PersonEncode, RoundTrip) {
  Admin admin(std::nullopt, "admin", "Anna", "https://x/y.png");
  const std::string text = *admin.encode().asString();
  EXPECT_EQ(text, R"({"id":null,"type":"admin","name":"Anna","avatar":"https:\/\/x\/y.png"})");
  auto again = decodeJsonText<std::shared_ptr<Admin>>(text);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)->encode().asString(), text);
}

TEST(BotAnswersDecode, RequiresBodyAndTime) {
  auto ok = decodeJsonText<std::shared_ptr<BotAnswers>>(R"({"body":"Yes","time":1700000000})");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ((*ok)->body, "Yes");
  EXPECT_EQ((*ok)->time, 1700000000);
  // The input has no action id; the decoded one equals the body.
  EXPECT_EQ((*ok)->actionId, "Yes");
  EXPECT_FALSE(decodeJsonText<std::shared_ptr<BotAnswers>>(R"({"body":"Yes"})").ok());
  EXPECT_FALSE(decodeJsonText<std::shared_ptr<BotAnswers>>(R"({"body":1,"time":1})").ok());
  EXPECT_FALSE(decodeJsonText<std::shared_ptr<BotAnswers>>(R"({"body":"x","time":"1"})").ok());
}

// An empty object decodes to an action with its members absent, and a mistyped member is dropped
// without affecting its neighbours: id 3 is lost while body "Go" is kept.
TEST(ActionMessageDecode, OnlyANonObjectFails) {
  auto empty = decodeJsonText<std::shared_ptr<ActionMessage>>("{}");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ((*empty)->id, std::nullopt);
  EXPECT_EQ((*empty)->type, std::nullopt);
  auto numeric = decodeJsonText<std::shared_ptr<ActionMessage>>(R"({"id":3,"body":"Go","type":"link"})");
  ASSERT_TRUE(numeric.ok());
  EXPECT_EQ((*numeric)->id, std::nullopt);
  EXPECT_EQ((*numeric)->body, "Go");
  EXPECT_FALSE(decodeJsonText<std::shared_ptr<ActionMessage>>("[]").ok());
}

}  // namespace
}  // namespace wombat

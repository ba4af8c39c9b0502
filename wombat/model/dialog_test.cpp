/*
 * Pins how a dialog is read from JSON and written back, starting from the kDialog fixture. Some
 * tests decode that text as it stands, others first swap or drop a member through withMember, and
 * the encode tests change the decoded record and search the text it writes. Failures are checked
 * by the path of the offending member, so the order in which members are read is tested along with
 * which of them are required. The last two tests cover copies and the list envelope around several
 * dialogs.
 */
#include "wombat/model/dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "wombat/model/record_fixtures_test.h"
#include "wombat/model/wb_response.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {
namespace {

using fixtures::kDialog;
using fixtures::withMember;

using fixtures::kRemove;

// The expected values mirror the fixture, so a change to kDialog has to be carried over here. The
// ASSERTs on partLast and lastAdmin stop the test before a null pointer is followed.
TEST(DialogDecode, ReadsAServerReply) {
  auto d = decodeJsonText<Dialog>(kDialog);
  ASSERT_TRUE(d.ok()) << d.error().describe();
  EXPECT_EQ(d->id, "9001");
  EXPECT_EQ(d->created, 1699990000);
  EXPECT_TRUE(d->replied);
  EXPECT_EQ(d->message, std::nullopt);
  EXPECT_EQ(d->type, "chat");
  EXPECT_EQ(d->replyType, "text");
  ASSERT_TRUE(d->partLast);
  EXPECT_EQ(d->partLast->id, "4712");
  EXPECT_EQ(d->partLast->randomId, 1700000100);
  EXPECT_EQ(d->partsCount, 12);
  ASSERT_TRUE(d->lastAdmin);
  EXPECT_EQ(d->lastAdmin->name, "Анна");
  EXPECT_EQ(d->lastUpdate, 1700000100);
  EXPECT_EQ(d->unreadPartsCount, 0);
  EXPECT_EQ(d->bodyJson->getString("source"), "widget");
  EXPECT_EQ(d->userUnreadCount, 2);
  EXPECT_EQ(d->expirationTime, 1700086400);
}

// One row: the fixture with `key` set to the JSON text `replacement`, or removed when that has no
// value. `check` runs only for rows whose `ok` is true, so failing rows leave it null; a
// succeeding row must supply one, because calling an empty std::function throws.
struct DialogMemberCase {
  const char* key;
  std::optional<std::string_view> replacement;
  bool ok;
  std::function<void(const Dialog&)> check;
  const char* errorPath = nullptr;  // defaults to the key
};

// Separates strict members from forgiving ones. A missing or mistyped `replied` reads as false and
// a mistyped `expiration_time` as absent, while `message` may be missing but fails on the number
// 5. In the article row the body "b" gives way to the name inside body_json, "Returns policy", and
// a numeric operator id reads as absent instead of failing.
TEST(DialogDecode, MemberTable) {
  const DialogMemberCase cases[] = {
      {"id", kRemove, false, nullptr},
      {"id", "9001", false, nullptr},
      {"created", R"("1")", false, nullptr},
      {"replied", kRemove, true, [](const Dialog& d) { EXPECT_FALSE(d.replied); }},
      {"replied", R"("true")", true, [](const Dialog& d) { EXPECT_FALSE(d.replied); }},
      {"message", "5", false, nullptr},
      {"message", kRemove, true, [](const Dialog& d) { EXPECT_EQ(d.message, std::nullopt); }},
      {"message", R"("Need help")", true, [](const Dialog& d) { EXPECT_EQ(d.message, "Need help"); }},
      {"type", "null", false, nullptr},
      {"reply_type", kRemove, false, nullptr},
      {"part_last", kRemove, false, nullptr},
      {"part_last", "null", false, nullptr},
      {"part_last", R"({"id":"1"})", false, nullptr, "part_last.body"},
      {"part_last",
       R"({"id":"1","body":"b","type":"article","created":1,"direction":"a2u","sent_via":"web","reply_type":"text",)"
       R"("from":null,"body_json":{"name":"Returns policy"}})",
       true, [](const Dialog& d) { EXPECT_EQ(d.partLast->body, "Returns policy"); }},
      {"parts_count", "1.5", false, nullptr},
      {"last_admin", R"({"id":"17"})", false, nullptr, "last_admin.type"},
      {"last_admin", R"({"id":17,"type":"admin"})", true,
       [](const Dialog& d) { EXPECT_EQ(d.lastAdmin->id, std::nullopt); }},
      {"last_update", kRemove, false, nullptr},
      {"unread_parts_count", "true", false, nullptr},
      {"body_json", "null", true, [](const Dialog& d) { EXPECT_EQ(d.bodyJson, std::nullopt); }},
      {"body_json", "[1]", true, [](const Dialog& d) { EXPECT_TRUE(d.bodyJson->isArray()); }},
      {"user_unread_count", kRemove, false, nullptr},
      {"expiration_time", R"("tomorrow")", true, [](const Dialog& d) { EXPECT_EQ(d.expirationTime, std::nullopt); }},
      {"expiration_time", "null", true, [](const Dialog& d) { EXPECT_EQ(d.expirationTime, std::nullopt); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::string(c.replacement.value_or("<removed>")));
    auto decoded = Dialog::decode(withMember(kDialog, c.key, c.replacement));
    // Ends the whole test on a mismatch, before `*decoded` or `error()` is used on the wrong
    // outcome; the trace above names the row.
    ASSERT_EQ(decoded.ok(), c.ok);
    if (c.ok) {
      c.check(*decoded);
    } else {
      // Nested records need their own errorPath because the failure lies deeper than the key: a
      // last message without a body is reported as part_last.body.
      EXPECT_EQ(decoded.error().path, c.errorPath ? c.errorPath : c.key);
    }
  }
}

// Two members are bad at once: `type` is a number and `id` is gone. The error must name `id`, so
// reordering the reads in the decoder would change which failure callers see.
TEST(DialogDecode, FirstFailingMemberIsReported) {
  JsonValue v = withMember(kDialog, "type", "1");
  v.mutableObject()->remove("id");
  auto decoded = Dialog::decode(v);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().path, "id");
}

TEST(DialogEncode, RoundTrip) {
  auto d = decodeJsonText<Dialog>(kDialog);
  ASSERT_TRUE(d.ok());
  d->partLast->expirationTime = 123454321;
  const std::string text = *d->encode().asString();
  // rfind with start 0 can match only at the beginning, which makes this a prefix test and fixes
  // the order of the first five members.
  EXPECT_EQ(text.rfind(R"({"id":"9001","created":1699990000,"replied":true,"message":null,"type":"chat",)", 0), 0u);
  EXPECT_NE(text.find(R"("last_admin":{"id":"17","type":"admin","name":"Анна","avatar":"17.png"})"), std::string::npos);
  EXPECT_EQ(text.find("123454321"), std::string::npos);  // the last message's expiration is not written
  // The closing brace in the pattern requires expiration_time to be the last member.
  EXPECT_NE(text.find(R"("expiration_time":1700086400})"), std::string::npos);

  auto again = decodeJsonText<Dialog>(text);
  ASSERT_TRUE(again.ok());
  // Comparing the two texts covers the written members at once, without listing them.
  EXPECT_EQ(again->encode().asString(), text);
  EXPECT_EQ(again->partLast->expirationTime, std::nullopt);
  EXPECT_EQ(again->userUnreadCount, 2);
}

// Optionals cleared after decoding keep their keys in the output instead of being left out.
TEST(DialogEncode, AbsentOptionalsAreNull) {
  auto d = decodeJsonText<Dialog>(kDialog);
  ASSERT_TRUE(d.ok());
  d->bodyJson.reset();
  d->expirationTime.reset();
  const std::string text = *d->encode().asString();
  EXPECT_NE(text.find(R"("body_json":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("expiration_time":null)"), std::string::npos);
}

// Zeroing the copy's counter leaves the original at 2, while clearing `read` through the copy's
// pointer shows in the original.
TEST(DialogDecode, CopiesShareTheLastMessage) {
  auto d = decodeJsonText<Dialog>(kDialog);
  ASSERT_TRUE(d.ok());
  Dialog copy = *d;
  copy.userUnreadCount = 0;
  copy.partLast->read = false;
  EXPECT_EQ(d->userUnreadCount, 2);
  EXPECT_FALSE(d->partLast->read);
}

// A numeric next_after becomes text with a decimal part, 1700000100 giving "1700000100.0". On the
// second page element 0 is good, but {"id":"x"} gets past its id and stops at `created`, which
// fails the whole page.
TEST(DialogDecode, ListEnvelopeFailsOnOneBadDialog) {
  const std::string good(kDialog);
  const std::string page = R"({"meta":{"status":200,"next_after":1700000100},"data":[)" + good + "," + good + "]}";
  auto response = WBResponse<std::vector<Dialog>>::decode(std::string_view(page));
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->data.size(), 2u);
  EXPECT_EQ(response->meta.nextAfter, "1700000100.0");
  const std::string bad = R"({"meta":{"status":200},"data":[)" + good + R"(,{"id":"x"}]})";
  auto failed = WBResponse<std::vector<Dialog>>::decode(std::string_view(bad));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().path, "data[1].created");
}

}  // namespace
}  // namespace wombat

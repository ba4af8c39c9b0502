/*
 * Checks which JSON texts the integration, signature and id records accept, and what their fields
 * hold afterwards. Each test passes JSON text to decodeText and asserts on the outcome before it
 * reads a field, since a failed decode has no record to look at. The tables pair one JSON text
 * with its expected outcome, so a further rule usually needs just another row. The tests share
 * nothing but constant text, so they can run in any order.
 */
#include "wombat/model/integrations.h"

#include <gtest/gtest.h>

#include "wombat/model/coding_keys.h"
#include "wombat/model/record_test_support.h"

namespace wombat {
namespace {

using testing_support::decodeText;
using testing_support::expectRoundTrip;

// The "data" of the application-integrations reply.
constexpr const char* kAppIntegrations = R"([
  {"id": "int-1", "type": "calendly", "created": 1718000000, "name": "Calendly", "active": true,
   "settings": {"url": "https:\/\/calendly.com\/team"}, "json_settings": null},
  {"id": "int-2", "type": "zoom", "name": "Zoom", "active": false}
])";

TEST(AppIntegrationTest, DecodesTheApplicationsIntegrations) {
  auto container = decodeText<AppIntegrationsContainer>(kAppIntegrations);
  ASSERT_TRUE(container) << container.error().describe();
  ASSERT_EQ(container->items.size(), 2u);
  const auto& first = container->items[0];
  EXPECT_EQ(first.created, 1718000000);
  ASSERT_TRUE(first.settings);
  EXPECT_EQ(first.settings->getString("url"), "https://calendly.com/team");
  ASSERT_TRUE(first.jsonSettings);  // null is a value, not a missing member
  EXPECT_TRUE(first.jsonSettings->isEmpty());
  const auto& second = container->items[1];
  // The second item leaves out created, settings and json_settings, so these checks ask whether
  // the optionals hold anything, not what they hold.
  EXPECT_FALSE(second.created);
  EXPECT_FALSE(second.settings);
  EXPECT_FALSE(second.jsonSettings);
  expectRoundTrip<AppIntegrationsContainer>(kAppIntegrations);
}

TEST(AppIntegrationTest, DecodeCases) {
  struct Case {
    const char* json;
    bool decodes;
    // Rows that omit this expect created to be absent; it is not consulted for rows that must
    // fail.
    bool hasCreated = false;
  };
  // A created of the wrong type is tolerated: the text "2024-01-01" and the fraction 1.5 leave it
  // absent and the record still decodes, while 7 is kept. The other members tried here are strict,
  // so active given as 1 or name given as null fails the record.
  const Case cases[] = {
      {R"({"id": "i", "type": "t", "name": "n", "active": true})", true},
      {R"({"id": "i", "type": "t", "name": "n", "active": true, "created": "2024-01-01"})", true},
      {R"({"id": "i", "type": "t", "name": "n", "active": true, "created": 1.5})", true},
      {R"({"id": "i", "type": "t", "name": "n", "active": true, "created": 7})", true, true},
      {R"({"id": "i", "type": "t", "name": "n", "active": 1})", false},
      {R"({"id": "i", "type": "t", "name": "n"})", false},
      {R"({"id": 5, "type": "t", "name": "n", "active": true})", false},
      {R"({"id": "i", "type": "t", "name": null, "active": true})", false},
  };
  for (const auto& c : cases) {
    auto decoded = decodeText<AppIntegration>(c.json);
    // A mismatch ends the whole test here and later rows do not run; the streamed JSON tells which
    // row it was.
    ASSERT_EQ(decoded.ok(), c.decodes) << c.json;
    if (decoded) {
      EXPECT_EQ(decoded->created.has_value(), c.hasCreated) << c.json;
    }
  }
  // The container reads a bare array, which may be empty, but not an object. One bad element, the
  // 1 after a good record, fails the entire array.
  EXPECT_TRUE(decodeText<AppIntegrationsContainer>("[]"));
  EXPECT_FALSE(decodeText<AppIntegrationsContainer>("{}"));
  EXPECT_FALSE(decodeText<AppIntegrationsContainer>(R"([{"id": "i", "type": "t", "name": "n", "active": true}, 1])"));
}

// The "data" of an operator account's integrations reply.
constexpr const char* kIntegrations = R"({
  "django_user_integrations": [
    {"id": "d1", "type": "calendly", "created": "2024-05-01T10:00:00Z", "django_user": "17"},
    {"id": "d2", "type": "zoom", "created": "2024-05-02T11:00:00Z", "django_user": 42}
  ],
  "app_active_integrations": ["calendly", "zoom"]
})";

TEST(IntegrationsTest, DecodesAnOperatorsIntegrations) {
  auto integrations = decodeText<Integrations>(kIntegrations);
  ASSERT_TRUE(integrations) << integrations.error().describe();
  ASSERT_EQ(integrations->djangoUserIntegrations.size(), 2u);
  EXPECT_EQ(integrations->djangoUserIntegrations[0].djangoUserId, "17");
  EXPECT_EQ(integrations->djangoUserIntegrations[1].djangoUserId, "42");
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(integrations->appActiveIntegrations, (std::vector<std::string>{"calendly", "zoom"}));
  expectRoundTrip<Integrations>(kIntegrations);

  // A missing app_active_integrations fails the record, and so does an incomplete or mistyped
  // element in either list.
  EXPECT_FALSE(decodeText<Integrations>(R"({"django_user_integrations": []})"));
  EXPECT_FALSE(decodeText<Integrations>(R"({"django_user_integrations": [{}], "app_active_integrations": []})"));
  EXPECT_FALSE(decodeText<Integrations>(R"({"django_user_integrations": [], "app_active_integrations": [1]})"));
}

TEST(DjangoUserIntegrationTest, DjangoUserIsTextOrAWholeNumber) {
  struct Case {
    const char* djangoUser;
    std::optional<std::string> id;
  };
  // Whole numbers in the signed 64-bit range become their decimal text, so 42.0 gives "42",
  // because JsonValue::parse makes it an integer. 4.5 has a fraction and 1e30 is out of range, so
  // both are refused, like null, a boolean or a missing member.
  const Case cases[] = {
      {R"("django_user": "abc")", "abc"},       {R"("django_user": 42)", "42"},
      {R"("django_user": 42.0)", "42"},         {R"("django_user": -9223372036854775808)", "-9223372036854775808"},
      {R"("django_user": 4.5)", std::nullopt},  {R"("django_user": null)", std::nullopt},
      {R"("django_user": true)", std::nullopt}, {R"("django_user": 1e30)", std::nullopt},
      {R"("other": 1)", std::nullopt},
  };
  for (const auto& c : cases) {
    // The fragment is a whole member, not just a value, so the last row can leave django_user out
    // altogether.
    std::string json = std::string(R"({"id": "d", "type": "t", "created": "c", )") + c.djangoUser + "}";
    auto decoded = decodeText<DjangoUserIntegration>(json);
    ASSERT_EQ(decoded.ok(), c.id.has_value()) << json;
    if (decoded) {
      EXPECT_EQ(decoded->djangoUserId, *c.id) << json;
    }
  }
  // Unlike in AppIntegration, a created that is not text fails the record here.
  EXPECT_FALSE(decodeText<DjangoUserIntegration>(R"({"id": "d", "type": "t", "created": 5, "django_user": "1"})"));
}

TEST(SignatureTest, UserSignatureIsRequiredText) {
  auto signature = decodeText<Signature>(R"({"user_signature": "c2lnbmVk"})");
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->userSignature, "c2lnbmVk");
  EXPECT_FALSE(decodeText<Signature>(R"({"user_signature": 1})"));
  EXPECT_FALSE(decodeText<Signature>("{}"));
}

TEST(SimpleIdTest, DecodeCases) {
  struct Case {
    const char* json;
    bool decodes;
    std::optional<JsonValue> attachment;
  };
  // A null attachment counts as absent, unlike a null json_settings above, and other JSON of
  // differing types is kept as it is. The id must be present and must be text, so 501 without
  // quotes fails.
  const Case cases[] = {
      {R"({"id": "501"})", true, std::nullopt},
      {R"({"id": "501", "attachment": null})", true, std::nullopt},
      {R"({"id": "501", "attachment": 3})", true, JsonValue::int_(3)},
      {R"({"id": "501", "attachment": {"url": "u"}})", true, JsonValue::object({{"url", JsonValue::string("u")}})},
      {R"({"attachment": {}})", false, std::nullopt},
      {R"({"id": 501})", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto decoded = decodeText<SimpleId>(c.json);
    ASSERT_EQ(decoded.ok(), c.decodes) << c.json;
    if (decoded) {
      // Comparing the optionals themselves tells an absent attachment from one that holds an empty
      // JsonValue.
      EXPECT_EQ(decoded->attachment, c.attachment) << c.json;
    }
  }
  expectRoundTrip<SimpleId>(R"({"id": "501", "attachment": {"file": "a\/b.png", "size": 12.5}})");
  EXPECT_EQ(SimpleId::codingKeysFromRawValue("attachment"), SimpleId::CodingKeys::attachment);
  // Key lookup is case-sensitive, so "Id" finds nothing.
  EXPECT_EQ(SimpleId::codingKeysFromRawValue("Id"), std::nullopt);
}

}  // namespace
}  // namespace wombat

/*
 * Checks how the knowledge base records decode from JSON text: which members are required, which
 * may be missing or mistyped, and how icons and descriptions are derived. Each test feeds literal
 * JSON through decodeText and compares the resulting fields. The category and article tests run
 * tables of cases and print the JSON of a case that fails.
 */
#include "wombat/model/knowledge_base.h"

#include <gtest/gtest.h>

#include "wombat/model/coding_keys.h"
#include "wombat/model/record_test_support.h"

namespace wombat {
namespace {

using testing_support::decodeText;
using testing_support::expectRoundTrip;

TEST(KnowledgeBaseTest, SettingsDecodeCases) {
  constexpr const char* kSettings = R"({"domain": "help", "app": "app-1", "full_domain": "help.example.com"})";
  auto settings = decodeText<KnowledgeBaseSettings>(kSettings);
  // ASSERT rather than EXPECT, because the next line dereferences the result and must not run on a
  // failed decode.
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings, (KnowledgeBaseSettings{"help", "app-1", "help.example.com"}));
  expectRoundTrip<KnowledgeBaseSettings>(kSettings);

  auto noFull = decodeText<KnowledgeBaseSettings>(R"({"domain": "help", "app": "app-1"})");
  ASSERT_TRUE(noFull);
  EXPECT_FALSE(noFull->fullDomain);
  // A number where a string is expected leaves the lenient member absent, while the same mistake
  // in the required "app" below fails the record.
  auto numericFull = decodeText<KnowledgeBaseSettings>(R"({"domain": "help", "app": "a", "full_domain": 1})");
  ASSERT_TRUE(numericFull);
  EXPECT_FALSE(numericFull->fullDomain);
  EXPECT_FALSE(decodeText<KnowledgeBaseSettings>(R"({"domain": "help", "app": 5})"));
  EXPECT_FALSE(decodeText<KnowledgeBaseSettings>(R"({"app": "a"})"));
  EXPECT_EQ(KnowledgeBaseSettings::dataCodingKeysFromRawValue("app"), KnowledgeBaseSettings::DataCodingKeys::appId);
  // The lookup goes by the JSON name "app"; the enumerator's own spelling "appId" is not a known
  // name.
  EXPECT_EQ(KnowledgeBaseSettings::dataCodingKeysFromRawValue("appId"), std::nullopt);
}

TEST(KnowledgeBaseTest, CategoryIconIsReadAsHtml) {
  struct Case {
    const char* json;
    bool decodes;
    // The defaults let a case that must be rejected leave out icon and count, which are compared
    // only after a successful decode.
    std::string icon = "";
    std::optional<std::int64_t> count = std::nullopt;
  };
  // The first two icons are a decimal and a hexadecimal character reference. The count is absent
  // for the text "12" and for null, yet both records decode; a missing or numeric icon, or a
  // numeric id, rejects the record.
  const Case cases[] = {
      {R"({"id": "c1", "name": "Billing", "icon": "&#128179;", "articles_counter": 12})", true, "💳", 12},
      {R"({"id": "c1", "name": "Billing", "icon": "&#x1F4DA;"})", true, "📚"},
      {R"({"id": "c1", "name": "Billing", "icon": "📦", "articles_counter": "12"})", true, "📦"},
      {R"({"id": "c1", "name": "Billing", "icon": "plain", "articles_counter": null})", true, "plain"},
      {R"({"id": "c1", "name": "Billing", "icon": "<b>&amp;</b>"})", true, "&"},
      {R"({"id": "c1", "name": "Billing", "icon": ""})", true, ""},
      {R"({"id": "c1", "name": "Billing"})", false},
      {R"({"id": "c1", "name": "Billing", "icon": 3})", false},
      {R"({"id": 1, "name": "Billing", "icon": "x"})", false},
  };
  for (const auto& c : cases) {
    auto decoded = decodeText<KnowledgeBaseCategory>(c.json);
    // The case table fixes the outcome in both directions, so a record that decodes against
    // expectation fails here as well.
    ASSERT_EQ(decoded.ok(), c.decodes) << c.json;
    if (decoded) {
      EXPECT_EQ(decoded->icon, c.icon) << c.json;
      EXPECT_EQ(decoded->count, c.count) << c.json;
    }
  }
}

TEST(KnowledgeBaseTest, ArticleDescriptionFallsBackToTheQuote) {
  struct Case {
    const char* members;
    std::optional<std::string> description;
    std::string categoryId;
  };
  // Null and the number 5 both make short_description give way to the quote. A category_id that is
  // missing, null or a number gives the empty text instead of an absent value.
  const Case cases[] = {
      {R"("short_description": "Short", "quote": "Quoted", "category_id": "c1")", "Short", "c1"},
      {R"("short_description": null, "quote": "Quoted")", "Quoted", ""},
      {R"("short_description": 5, "quote": "Quoted", "category_id": 9)", "Quoted", ""},
      {R"("quote": null)", std::nullopt, ""},
      {R"("category_id": null)", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // The case text is spliced in after a trailing comma, so each case needs at least one member
    // to keep the JSON valid.
    std::string json = std::string(R"({"id": "a1", "name": "Refunds", )") + c.members + "}";
    auto decoded = decodeText<KnowledgeBaseArticle>(json);
    ASSERT_TRUE(decoded) << json;
    EXPECT_EQ(decoded->description, c.description) << json;
    EXPECT_EQ(decoded->categoryId, c.categoryId) << json;
    EXPECT_FALSE(decoded->content) << json;
  }
  EXPECT_FALSE(decodeText<KnowledgeBaseArticle>(R"({"id": "a1"})"));
  EXPECT_FALSE(decodeText<KnowledgeBaseArticle>(R"({"id": "a1", "name": null})"));

  // The body holds escaped quotes and slashes, and "created" is a member that the decoder does not
  // read, so its presence must do no harm.
  constexpr const char* kArticle = R"({"id": "a1", "name": "Refunds", "short_description": "How to",
    "content": "<p>Open <a href=\"https:\/\/help.example.com\/r\">the form<\/a><\/p>", "category_id": "c1",
    "created": 1718000000})";
  auto article = decodeText<KnowledgeBaseArticle>(kArticle);
  ASSERT_TRUE(article);
  // Only the JSON escapes are undone; unlike the category icon, the HTML tags stay in the content.
  EXPECT_EQ(article->content, R"(<p>Open <a href="https://help.example.com/r">the form</a></p>)");
  expectRoundTrip<KnowledgeBaseArticle>(kArticle);
}

}  // namespace
}  // namespace wombat

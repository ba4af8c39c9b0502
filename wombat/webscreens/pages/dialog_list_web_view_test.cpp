/*
 * Drives the conversation list's web view in both directions through an engine that records
 * scripts. One test feeds it command URLs and checks the event, the navigation decision and the
 * single reply; the others call the page functions and read the arguments back as JSON, so they
 * compare values and not script text. The last covers values that JSON cannot hold.
 */
#include "wombat/webscreens/pages/dialog_list_web_view.h"

#include <gtest/gtest.h>

#include <limits>

#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

using pagetest::argument;

using web::NavigationPolicy;

struct DialogListPageBridgeTest : ::testing::Test, pagetest::PageFixture {
  // environment belongs to the PageFixture base, which is constructed before this member, so it is
  // ready here.
  std::shared_ptr<DialogListWebView> view = DialogListWebView::make(nullptr, environment);
};

TEST_F(DialogListPageBridgeTest, TheSelectedConversationIsAnEventAndEveryCommandIsAnswered) {
  std::vector<std::string> selected;
  view->selectDialog().subscribe([&](const auto& id) { selected.push_back(id.value_or("<none>")); }).disposed(bag);
  // A missing id and a query with a pair lacking "=" both give an event with no id; an unknown
  // command gives no event.
  const struct {
    std::string command;
    std::vector<std::string> selected;
  } cases[] = {
      {"selectDialogue?conversationId=42", {"42"}}, {"selectDialogue", {"<none>"}},
      {"selectDialogue?other=1", {"<none>"}},       {"selectDialogue?conversationId", {"<none>"}},
      {"somethingElse?conversationId=42", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    selected.clear();
    // Replies of the previous case must go, or the count of one below would fail.
    engine().clearScripts();
    EXPECT_EQ(command("zeverovezadu://" + c.command), NavigationPolicy::cancel);
    EXPECT_EQ(selected, c.selected);
    ASSERT_EQ(engine().calls("methodComplete").size(), 1u);
    EXPECT_EQ(argument(engine().calls("methodComplete")[0], 0).getString("method"),
              c.command.substr(0, c.command.find('?')));
  }
  engine().clearScripts();
  EXPECT_EQ(command("https://example.org/help"), NavigationPolicy::allow);
  EXPECT_TRUE(engine().scripts().empty()) << "an ordinary page gets no reply";
}

TEST_F(DialogListPageBridgeTest, PageCallsCarryIdsAsStringsAndRecordsInTheirEncoding) {
  Dialog first;
  first.id = "7\"x";
  first.type = "popup_chat";
  Dialog second;
  second.id = "диалог";
  const JsonValue settings = JsonValue::object({{"locale", JsonValue::string("de")}});

  view->initConversationList(settings, {first, second});
  view->addConversations({second});
  view->updateConversation(first.id, JsonValue::object({{"unread_parts_count", JsonValue::int_(0)}}));
  // Without escaping, this id would end the call and start another; it must arrive as plain text.
  view->removeConversation("0'); alert('x");

  // The page gets text, so the expected records take the same trip through encoding and parsing
  // before the comparison.
  auto reparsed = [](const Dialog& dialog) { return JsonValue::parse(*dialog.encode().asString()).value(); };
  const auto& calls = engine().calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].function, "initConversationList");
  EXPECT_EQ(
      argument(calls[0], 0),
      JsonValue::object({{"appSettings", settings},  // no locale rewriting on the list page
                         {"unstructuredConversationList", JsonValue::array({reparsed(first), reparsed(second)})}}));
  EXPECT_EQ(argument(calls[1], 0), JsonValue::array({reparsed(second)}));
  EXPECT_EQ(calls[2].function, "updateConversation");
  EXPECT_EQ(argument(calls[2], 0), JsonValue::string("7\"x"));
  EXPECT_EQ(argument(calls[2], 1), JsonValue::object({{"unread_parts_count", JsonValue::int_(0)}}));
  EXPECT_EQ(calls[3].function, "removeConversation");
  EXPECT_EQ(argument(calls[3], 0), JsonValue::string("0'); alert('x"));
}

TEST_F(DialogListPageBridgeTest, ValuesThatCannotBeEncodedAreNotSent) {
  // NaN has no JSON form, so an object holding it cannot be encoded.
  const JsonValue broken = JsonValue::object({{"x", JsonValue::double_(std::numeric_limits<double>::quiet_NaN())}});
  view->initConversationList(broken, {});
  view->updateConversation("1", broken);
  EXPECT_TRUE(engine().scripts().empty());
  // Empty but encodable values are sent, unlike the broken ones.
  view->initConversationList(JsonValue::object({}), {});
  EXPECT_EQ(argument(engine().calls("initConversationList").at(0), 0),
            JsonValue::object(
                {{"appSettings", JsonValue::object({})}, {"unstructuredConversationList", JsonValue::array({})}}));
}

}  // namespace
}  // namespace wombat

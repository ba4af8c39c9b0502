#include "wombat/webscreens/dialogs/dialog_list_web_view_presenter.h"

#include <gtest/gtest.h>

#include <limits>

#include "wombat/model/message.h"
#include "wombat/model/person.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

using pagetest::dialog;

JsonValue memberOf(const JsonValue& object, std::string_view key) {
  auto found = object.ifObject() ? object.ifObject()->find(key) : nullptr;
  return found && *found ? **found : JsonValue::empty();
}

std::vector<std::string> ids(const JsonValue& records) {
  std::vector<std::string> found;
  if (!records.ifArray()) return {"<not an array>"};
  for (const auto& record : *records.ifArray()) found.push_back(record.getString("id").value_or("?"));
  return found;
}

struct DialogListWebViewPresenterTest : ::testing::Test, pagetest::PageFixture {
  DialogListWebViewPresenterTest() { setMessengerConnectData(JsonValue::object({{"app", JsonValue::string("x")}})); }

  // The page loads with `initial` in the repository; the scripts of that load are cleared.
  void attachAndLoad(std::vector<Dialog> initial) {
    dialogs.accept(std::move(initial));
    presenter->attach(view);
    view->loadPage();
    engine().completeLoad();
    engine().clearScripts();
  }
  // The page calls so far, as "function(first argument)".
  std::vector<std::string> pageCalls() const {
    std::vector<std::string> calls;
    for (const auto& call : engine().calls()) {
      if (call.function == "methodComplete") continue;
      std::string argument = call.arguments.empty() ? "" : call.arguments[0];
      if (call.function == "addConversations") {
        argument.clear();
        for (const auto& id : ids(JsonValue::parse(call.arguments[0]).value())) argument += (argument.empty() ? "" : ",") + id;
      }
      calls.push_back(call.function + "(" + argument + ")");
    }
    return calls;
  }

  rx::Cell<std::vector<Dialog>> dialogs{std::vector<Dialog>{}};
  std::shared_ptr<DialogListWebView> view = DialogListWebView::make(nullptr, environment);
  std::shared_ptr<DialogListWebViewPresenter> presenter =
      std::make_shared<DialogListWebViewPresenter>(dialogs.readOnly(), DialogOpening{});
};

TEST_F(DialogListWebViewPresenterTest, TheWholeListGoesToThePageAfterEachFinishedLoad) {
  dialogs.accept({dialog("a", 1), dialog("b", 2)});
  presenter->attach(view);
  EXPECT_TRUE(engine().calls("initConversationList").empty()) << "not before the page is there";
  EXPECT_FALSE(presenter->webViewIsInit().value());

  view->loadPage();
  engine().completeLoad();
  auto calls = engine().calls("initConversationList");
  ASSERT_EQ(calls.size(), 1u);
  auto sent = JsonValue::parse(calls[0].arguments[0]).value();
  EXPECT_EQ(memberOf(sent, "appSettings"), JsonValue::object({{"app", JsonValue::string("x")}}));
  EXPECT_EQ(ids(memberOf(sent, "unstructuredConversationList")), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(presenter->webViewIsInit().value());

  // A reload starts the page empty again: it gets the list as it is now, and nothing else.
  dialogs.accept({dialog("b", 2), dialog("c", 3)});
  engine().clearScripts();
  engine().completeLoad();
  EXPECT_EQ(pageCalls().size(), 1u);
  calls = engine().calls("initConversationList");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(ids(memberOf(JsonValue::parse(calls[0].arguments[0]).value(), "unstructuredConversationList")),
            (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(presenter->visibleDialogs(), (std::map<std::string, std::int64_t>{{"b", 2}, {"c", 3}}));
}

TEST_F(DialogListWebViewPresenterTest, WithoutMessengerSettingsTheFirstChangeAddsEverything) {
  MessengerRepository::shared().update(std::nullopt);
  attachAndLoad({dialog("a", 1)});
  EXPECT_TRUE(engine().calls("initConversationList").empty());
  dialogs.accept({dialog("a", 1), dialog("b", 1)});
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{"addConversations(a,b)"}));

  // A reload empties the page again: what it held before is not counted as shown.
  engine().completeLoad();
  engine().clearScripts();
  dialogs.accept({dialog("a", 1), dialog("b", 1)});
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{"addConversations(a,b)"}));
}

TEST_F(DialogListWebViewPresenterTest, OnlyChangesReachThePage) {
  attachAndLoad({dialog("a", 1), dialog("b", 1)});

  const struct {
    const char* what;
    std::vector<Dialog> list;
    std::vector<std::string> calls;
  } steps[] = {
      {"unchanged", {dialog("a", 1), dialog("b", 1)}, {}},
      {"reordered only", {dialog("b", 1), dialog("a", 1)}, {}},
      {"first change", {dialog("a", 2), dialog("b", 1)}, {R"(updateConversation("a"))"}},
      {"repeat of it", {dialog("a", 2), dialog("b", 1)}, {}},
      {"second change", {dialog("a", 3), dialog("b", 1)}, {R"(updateConversation("a"))"}},
      {"b leaves", {dialog("a", 3)}, {R"(removeConversation("b"))"}},
      {"still gone", {dialog("a", 3)}, {}},
      {"b returns", {dialog("a", 3), dialog("b", 5)}, {"addConversations(b)"}},
      {"three new, one changed",
       {dialog("x", 1), dialog("a", 4), dialog("y", 1), dialog("b", 5), dialog("z", 1)},
       {"addConversations(x,y,z)", R"(updateConversation("a"))"}},
      {"all gone", {}, {R"(removeConversation("a"))", R"(removeConversation("b"))", R"(removeConversation("x"))",
                        R"(removeConversation("y"))", R"(removeConversation("z"))"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    engine().clearScripts();
    dialogs.accept(step.list);
    EXPECT_EQ(pageCalls(), step.calls);
  }
  EXPECT_TRUE(presenter->visibleDialogs().empty());
}

TEST_F(DialogListWebViewPresenterTest, ADialogThatCannotBeEncodedIsSkippedAndNotCountedAsShown) {
  attachAndLoad({});
  Dialog broken = dialog("bad", 1);
  broken.bodyJson = JsonValue::double_(std::numeric_limits<double>::infinity());
  dialogs.accept({broken, dialog("good", 1)});
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{"addConversations(good)"}));
  EXPECT_EQ(presenter->visibleDialogs(), (std::map<std::string, std::int64_t>{{"good", 1}}));

  // Once it can be encoded it is added like any new dialog.
  engine().clearScripts();
  broken.bodyJson.reset();
  dialogs.accept({broken, dialog("good", 1)});
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{"addConversations(bad)"}));
}

TEST_F(DialogListWebViewPresenterTest, AnUpdateThatCannotBeEncodedIsNotCountedAsShown) {
  attachAndLoad({dialog("a", 1)});
  Dialog changed = dialog("a", 2);
  changed.partLast = std::make_shared<Message>();
  changed.partLast->bodyJson = JsonValue::double_(std::numeric_limits<double>::infinity());
  dialogs.accept({changed});
  EXPECT_TRUE(pageCalls().empty());
  EXPECT_EQ(presenter->visibleDialogs(), (std::map<std::string, std::int64_t>{{"a", 1}}));

  // The same change, now encodable, still reaches the page: it was never recorded as shown.
  changed.partLast->bodyJson.reset();
  dialogs.accept({changed});
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{R"(updateConversation("a"))"}));
  EXPECT_EQ(presenter->visibleDialogs(), (std::map<std::string, std::int64_t>{{"a", 2}}));
}

TEST_F(DialogListWebViewPresenterTest, APickedConversationIsOpenedAndTheListLeaves) {
  // The list page inside the list screen, on top of the message list.
  auto beneath = std::make_shared<ui::ViewController>();
  auto listScreen = std::make_shared<ui::ViewController>();
  auto navigation = std::make_shared<ui::NavigationController>();
  navigation->setViewControllers({beneath, listScreen});
  ui.show(navigation);
  ui.advance(1);
  listScreen->view()->addSubview(view);

  std::vector<std::string> opened;
  DialogOpening recording = [&](const rx::Observable<std::optional<std::string>>& ids) {
    return ids.map([&](const std::optional<std::string>& id) {
      opened.push_back(id.value_or("<new>"));
      return rx::Unit{};
    });
  };
  presenter = std::make_shared<DialogListWebViewPresenter>(dialogs.readOnly(), recording);
  attachAndLoad({dialog("42", 1)});

  command("zeverovezadu://selectDialogue?conversationId=42");
  ui.advance(1);
  EXPECT_EQ(opened, std::vector<std::string>{"42"});
  EXPECT_EQ(navigation->topViewController(), beneath);

  navigation->pushViewController(listScreen, false);
  ui.advance(1);
  command("zeverovezadu://selectDialogue");
  ui.advance(1);
  EXPECT_EQ(opened, (std::vector<std::string>{"42", "<new>"}));
  EXPECT_EQ(navigation->topViewController(), beneath);
}

TEST(DialogListUpdateJson, CarriesCountersLastPartAndOperatorWithFallbacks) {
  Dialog bare = dialog("d", 77);
  bare.partsCount = 5;
  bare.unreadPartsCount = 2;
  bare.partLast = std::make_shared<Message>();
  bare.partLast->body = "hi";
  bare.partLast->type = "text";
  bare.lastAdmin = std::make_shared<Admin>(std::nullopt, "admin", std::nullopt, std::nullopt);
  auto expected = JsonValue::parse(R"([{"parts_count":5},{"unread_parts_count":2},{"last_update":77},
      {"part_last":[{"body":"hi"},{"body_json":null},{"type":"text"}]},
      {"last_admin":[{"avatar":""},{"name":"Unknown admin name"}]}])");
  EXPECT_EQ(DialogListWebViewPresenter::conversationUpdateJson(bare), expected.value());

  bare.partLast->bodyJson = JsonValue::object({{"k", JsonValue::int_(1)}});
  bare.lastAdmin->avatar = "https://a.example/1.png";
  bare.lastAdmin->name = "Ann";
  const JsonValue full = DialogListWebViewPresenter::conversationUpdateJson(bare);
  EXPECT_EQ(full.ifArray()->at(3), JsonValue::parse(R"({"part_last":[{"body":"hi"},{"body_json":{"k":1}},{"type":"text"}]})").value());
  EXPECT_EQ(full.ifArray()->at(4), JsonValue::parse(R"({"last_admin":[{"avatar":"https://a.example/1.png"},{"name":"Ann"}]})").value());

  // A dialog without a last message or operator still gives the five members.
  EXPECT_EQ(DialogListWebViewPresenter::conversationUpdateJson(dialog("e", 1)).ifArray()->size(), 5u);
}

}  // namespace
}  // namespace wombat

/*
 * Drives the presenter of the dialog list page against a test engine and compares the scripts the
 * page receives with the lists put into `dialogs`. A test publishes a list, attaches the presenter
 * and finishes a load; further lists, or a `command` from the page, then exercise the running
 * page. Calls pile up in the engine, so they are cleared before a step whose calls are compared as
 * a whole. `visibleDialogs()` is checked beside them, as the presenter's record of the ids shown
 * and their last updates. The final test needs no page and checks the JSON of a single update.
 */
#include "wombat/webscreens/dialogs/dialog_list_web_view_presenter.h"

#include <gtest/gtest.h>

#include <functional>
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

// The markers keep a malformed payload visible in a failure: anything but an array gives `<not an
// array>`, and a record without a string `id` gives `?` in its place.
std::vector<std::string> ids(const JsonValue& records) {
  std::vector<std::string> found;
  if (!records.ifArray()) return {"<not an array>"};
  for (const auto& record : *records.ifArray()) found.push_back(record.getString("id").value_or("?"));
  return found;
}

// Members are initialised before the constructor body runs, so the presenter already exists when
// the settings are published. It is not attached yet, which lets a test take the settings away
// first.
struct DialogListWebViewPresenterTest : ::testing::Test, pagetest::PageFixture {
  DialogListWebViewPresenterTest() { setMessengerConnectData(JsonValue::object({{"app", JsonValue::string("x")}})); }

  // The page loads with `initial` in the repository; the scripts of that load are cleared.
  void attachAndLoad(const std::vector<Dialog>& initial) {
    // The list is accepted before the attach, so the load finds it in place. Clearing comes last,
    // because the finished load can itself send the list.
    dialogs.accept(ListedDialogs(initial));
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
      // This argument is a JSON array of whole records and shrinks to their ids, as in
      // `addConversations(a,b)`. Other arguments stay as JSON text, so an id keeps its quotes:
      // `updateConversation("a")`.
      if (call.function == "addConversations") {
        argument.clear();
        for (const auto& id : ids(JsonValue::parse(call.arguments[0]).value()))
          argument += (argument.empty() ? "" : ",") + id;
      }
      calls.push_back(call.function + "(" + argument + ")");
    }
    return calls;
  }

  rx::Cell<ListedDialogs> dialogs;
  std::shared_ptr<DialogListWebView> view = DialogListWebView::make(nullptr, environment);
  std::shared_ptr<DialogListWebViewPresenter> presenter = std::make_shared<DialogListWebViewPresenter>(
      dialogs.readOnly(), MessengerRepository::sharedPtr(), DialogOpening{});
};

TEST_F(DialogListWebViewPresenterTest, TheWholeListGoesToThePageAfterEachFinishedLoad) {
  dialogs.accept(ListedDialogs({dialog("a", 1), dialog("b", 2)}));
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
  dialogs.accept(ListedDialogs({dialog("b", 2), dialog("c", 3)}));
  // Drops the calls that the new list caused on the already loaded page, so that those counted
  // next come from the reload alone.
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
  // Undoes what the fixture's constructor published. Without settings the load sends no list, so
  // nothing counts as shown, and the next list adds a, which was there during the load, as well as
  // b.
  MessengerRepository::shared().update(std::nullopt);
  attachAndLoad({dialog("a", 1)});
  EXPECT_TRUE(engine().calls("initConversationList").empty());
  dialogs.accept(ListedDialogs({dialog("a", 1), dialog("b", 1)}));
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{"addConversations(a,b)"}));

  // A reload empties the page again: what it held before is not counted as shown.
  engine().completeLoad();
  engine().clearScripts();
  // Both dialogs keep their last updates, so a comparison with the previous list would find
  // nothing to send. The additions show that the reload emptied the record of what is shown.
  dialogs.accept(ListedDialogs({dialog("a", 1), dialog("b", 1)}));
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{"addConversations(a,b)"}));
}

TEST_F(DialogListWebViewPresenterTest, OnlyChangesReachThePage) {
  attachAndLoad({dialog("a", 1), dialog("b", 1)});

  // The rows run in order on one page, each building on what the earlier ones left shown. In the
  // row with three new dialogs, a goes from 3 to 4 and is updated, b stays at the 5 it was added
  // with, and x, y, z share one call in list order. The removals of the last row come in id order,
  // although the list before it ran x, a, y, b, z.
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
      {"all gone",
       {},
       {R"(removeConversation("a"))", R"(removeConversation("b"))", R"(removeConversation("x"))",
        R"(removeConversation("y"))", R"(removeConversation("z"))"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    engine().clearScripts();
    dialogs.accept(ListedDialogs(step.list));
    EXPECT_EQ(pageCalls(), step.calls);
  }
  EXPECT_TRUE(presenter->visibleDialogs().empty());
}

// Lists of one lineage, as the dialog repository publishes them: each made from the one before.
struct Lineage {
  ListedDialogs list;

  // Finds the first record with the id, which matters once two records share one. Callers take
  // `value()`, so an unlisted id throws instead of erasing some other record.
  std::optional<std::size_t> positionOf(const std::string& id) const {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].id == id) return i;
    }
    return std::nullopt;
  }
  ListedDialogs append(Dialog dialog) {
    return list = list.appended({std::make_shared<const Dialog>(std::move(dialog))});
  }
  ListedDialogs moveToEnd(Dialog dialog) {
    // Erases the old record and appends the one given, so a move can also carry new content:
    // moving d5 with 2 replaces the record that had 1.
    list = list.erased(positionOf(dialog.id).value());
    return append(std::move(dialog));
  }
  ListedDialogs remove(const std::string& id) { return list = list.erased(positionOf(id).value()); }
};

TEST_F(DialogListWebViewPresenterTest, ChangesOfOneLineageReachThePageAsInAWholeComparison) {
  // Long enough that the lists are made of several chunks that changes share.
  std::vector<Dialog> initial;
  for (int i = 0; i < 100; ++i) initial.push_back(dialog("d" + std::to_string(i), 1));
  Lineage lineage{ListedDialogs(initial)};
  attachAndLoad({});
  dialogs.accept(lineage.list);
  engine().clearScripts();
  Dialog broken = dialog("bad", 1);
  // JSON has no way to write infinity, so encoding this record fails.
  broken.bodyJson = JsonValue::double_(std::numeric_limits<double>::infinity());

  // `change` is a function and not a ready list, because it alters `lineage` and has to run in its
  // turn. While d9 is listed twice the first record counts: appending one with 4 sends nothing,
  // and removing the one with 1 turns the shown 1 into 4, hence an update. The unencodable record
  // stays unsent until another replaces it, and then arrives as an addition because the page never
  // had it.
  const struct {
    const char* what;
    std::function<ListedDialogs()> change;
    std::vector<std::string> calls;
  } steps[] = {
      {"a dialog changes and moves to the end",
       [&] { return lineage.moveToEnd(dialog("d5", 2)); },
       {R"(updateConversation("d5"))"}},
      {"moved without a new last update", [&] { return lineage.moveToEnd(dialog("d7", 1)); }, {}},
      {"one leaves", [&] { return lineage.remove("d50"); }, {R"(removeConversation("d50"))"}},
      {"one arrives", [&] { return lineage.append(dialog("new", 3)); }, {"addConversations(new)"}},
      {"a second record with a listed id", [&] { return lineage.append(dialog("d9", 4)); }, {}},
      {"the first of the two leaves: the other is now the one",
       [&] { return lineage.remove("d9"); },
       {R"(updateConversation("d9"))"}},
      {"one that cannot be encoded", [&] { return lineage.append(broken); }, {}},
      {"another change does not send it",
       [&] { return lineage.moveToEnd(dialog("d1", 5)); },
       {R"(updateConversation("d1"))"}},
      {"once it can be encoded it is added",
       [&] { return lineage.moveToEnd(dialog("bad", 1)); },
       {"addConversations(bad)"}},
      {"the same list again", [&] { return lineage.list; }, {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    engine().clearScripts();
    dialogs.accept(step.change());
    EXPECT_EQ(pageCalls(), step.calls);
  }
  // The list ends with 101 dialogs: the first 100 without d50, plus new and bad. Of the two d9
  // records the one with 4 is left.
  std::map<std::string, std::int64_t> expected;
  for (const Dialog& listed : lineage.list) expected.emplace(listed.id, listed.lastUpdate);
  EXPECT_EQ(presenter->visibleDialogs(), expected);
}

TEST_F(DialogListWebViewPresenterTest, AnUpdateNotSentIsTriedAgainWithTheNextChangeOfAnyDialog) {
  Lineage lineage{ListedDialogs({dialog("a", 1), dialog("b", 1)})};
  attachAndLoad({});
  dialogs.accept(lineage.list);
  engine().clearScripts();

  Dialog changed = dialog("a", 2);
  changed.partLast = std::make_shared<Message>();
  changed.partLast->bodyJson = JsonValue::double_(std::numeric_limits<double>::infinity());
  // The last update rises from 1 to 2, but the message holds infinity, so no call goes out.
  dialogs.accept(lineage.moveToEnd(changed));
  EXPECT_TRUE(pageCalls().empty());

  // The message record becomes encodable; the list changes elsewhere.
  lineage.list.entryAt(lineage.list.size() - 1)->partLast->bodyJson.reset();
  // The record of a is the same object as in the list before, already at 2. Its call therefore
  // comes from the update still being owed, not from a difference between the two lists.
  dialogs.accept(lineage.moveToEnd(dialog("b", 2)));
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{R"(updateConversation("a"))", R"(updateConversation("b"))"}));
  EXPECT_EQ(presenter->visibleDialogs(), (std::map<std::string, std::int64_t>{{"a", 2}, {"b", 2}}));
}

TEST_F(DialogListWebViewPresenterTest, ADialogThatCannotBeEncodedIsSkippedAndNotCountedAsShown) {
  attachAndLoad({});
  Dialog broken = dialog("bad", 1);
  broken.bodyJson = JsonValue::double_(std::numeric_limits<double>::infinity());
  dialogs.accept(ListedDialogs({broken, dialog("good", 1)}));
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{"addConversations(good)"}));
  EXPECT_EQ(presenter->visibleDialogs(), (std::map<std::string, std::int64_t>{{"good", 1}}));

  // Once it can be encoded it is added like any new dialog.
  engine().clearScripts();
  broken.bodyJson.reset();
  // The last update is still 1, so it is bad's absence from the shown ids that makes it an
  // addition.
  dialogs.accept(ListedDialogs({broken, dialog("good", 1)}));
  EXPECT_EQ(pageCalls(), (std::vector<std::string>{"addConversations(bad)"}));
}

TEST_F(DialogListWebViewPresenterTest, AnUpdateThatCannotBeEncodedIsNotCountedAsShown) {
  attachAndLoad({dialog("a", 1)});
  Dialog changed = dialog("a", 2);
  changed.partLast = std::make_shared<Message>();
  changed.partLast->bodyJson = JsonValue::double_(std::numeric_limits<double>::infinity());
  dialogs.accept(ListedDialogs({changed}));
  EXPECT_TRUE(pageCalls().empty());
  // Recording 2 here would make the next list with 2 look unchanged, and the update would be lost.
  EXPECT_EQ(presenter->visibleDialogs(), (std::map<std::string, std::int64_t>{{"a", 1}}));

  // The same change, now encodable, still reaches the page: it was never recorded as shown.
  changed.partLast->bodyJson.reset();
  dialogs.accept(ListedDialogs({changed}));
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
  // Notes an id and answers with one event, the signal that the conversation is ready to be shown.
  // `map` works when an id passes through, so building the chain records nothing.
  DialogOpening recording = [&](const rx::Observable<std::optional<std::string>>& ids) {
    return ids.map([&](const std::optional<std::string>& id) {
      opened.push_back(id.value_or("<new>"));
      return rx::Unit{};
    });
  };
  // Replaces the fixture's presenter, which has an empty opening, before anything is attached.
  presenter =
      std::make_shared<DialogListWebViewPresenter>(dialogs.readOnly(), MessengerRepository::sharedPtr(), recording);
  attachAndLoad({dialog("42", 1)});

  command("zeverovezadu://selectDialogue?conversationId=42");
  ui.advance(1);
  EXPECT_EQ(opened, std::vector<std::string>{"42"});
  EXPECT_EQ(navigation->topViewController(), beneath);

  // The first pick popped the list screen, so it is pushed again, with the page still in its view,
  // for a command that names no conversation.
  navigation->pushViewController(listScreen, false);
  ui.advance(1);
  command("zeverovezadu://selectDialogue");
  ui.advance(1);
  EXPECT_EQ(opened, (std::vector<std::string>{"42", "<new>"}));
  EXPECT_EQ(navigation->topViewController(), beneath);
}

TEST(DialogListUpdateJson, CarriesCountersLastPartAndOperatorWithFallbacks) {
  // The update is an array of one-member objects in a fixed order, with the last part at index 3
  // and the operator at 4. Missing values are filled in: null for `bodyJson`, an empty string for
  // the avatar, `Unknown admin name` for the name.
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
  EXPECT_EQ(full.ifArray()->at(3),
            JsonValue::parse(R"({"part_last":[{"body":"hi"},{"body_json":{"k":1}},{"type":"text"}]})").value());
  EXPECT_EQ(full.ifArray()->at(4),
            JsonValue::parse(R"({"last_admin":[{"avatar":"https://a.example/1.png"},{"name":"Ann"}]})").value());

  // A dialog without a last message or operator still gives the five members.
  EXPECT_EQ(DialogListWebViewPresenter::conversationUpdateJson(dialog("e", 1)).ifArray()->size(), 5u);
}

}  // namespace
}  // namespace wombat

/*
 * Exercises the dialog list inside a navigation stack shown in a window, first on its own and then
 * driven by its presenter. The fixture places the list above a plain controller, so that layout
 * and the way back can both be checked. The test engine records the script calls made to the page,
 * and the last test reads them to see what the presenter sent at each stage.
 */
#include "wombat/webscreens/dialogs/dialog_list.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/scoped_screen.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/webscreens/dialogs/dialog_list_presenter.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

using pagetest::dialog;

// The bases are built first, so what they provide is ready for the members below; the members in
// turn exist before the constructor body puts them on the stack, although they are declared after
// it.
struct DialogListTest : ::testing::Test, pagetest::PageFixture {
  DialogListTest() {
    // The page presenter sends no list without messenger settings; an empty object is enough to
    // count as settings.
    setMessengerConnectData(JsonValue::object({}));
    // The root of a stack cannot be popped, so the back button needs a controller beneath the
    // list.
    navigation->setViewControllers({beneath, list});
    ui.show(navigation);
    ui.advance(1);
  }

  std::shared_ptr<NavigationViewPresenter> navigationPresenter =
      std::make_shared<NavigationViewPresenter>(&reachability);
  std::shared_ptr<DialogList> list = std::make_shared<DialogList>(navigationPresenter, environment);
  std::shared_ptr<ui::ViewController> beneath = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::NavigationController> navigation = std::make_shared<ui::NavigationController>();
};

TEST_F(DialogListTest, IsTheDialogListScreenOverTheListPage) {
  EXPECT_EQ(list->kind(), ChatScreenKind::dialogList);
  ASSERT_TRUE(list->dialogListWebView());
  EXPECT_EQ(list->dialogListWebView()->mode(), WidgetPageMode::dialogs());
  EXPECT_EQ(list->navigationPresenter(), navigationPresenter);
}

TEST_F(DialogListTest, TheListPageFillsTheViewBelowTheHeaderDownToTheWindowsBottom) {
  ui::ScopedScreen screen;
  const ui::Size sizes[] = {{375, 812}, {480, 800}, {900, 400}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    // Screen and window change together, and layout is then forced, so the frames read below
    // belong to this size and not the one before.
    ui::Screen::main().setBounds({0, 0, size.width, size.height});
    ui.window->setFrame({0, 0, size.width, size.height});
    list->view()->setNeedsLayout();
    list->view()->layoutIfNeeded();
    const auto& page = list->dialogListWebView();
    EXPECT_EQ(page->frame(), list->view()->bounds());
    EXPECT_GT(list->view()->frame().y, 0) << "below the header";
    // Converting to a null view gives window coordinates, so this compares the page's lower edge
    // with the window's bottom.
    EXPECT_EQ(page->convert(ui::Point{0, page->bounds().height}, nullptr).y, size.height);
  }
}

// Takes `show` through each of its paths: hide without a panel, create, update, remove, and create
// again.
TEST_F(DialogListTest, TheEmptyStatePanelIsShownUpdatedAndRemoved) {
  list->show(NavigationViewState::hide());
  EXPECT_FALSE(list->errorView()) << "hide without a panel changes nothing";

  list->show(NavigationViewState::zeroData("No chats", "Write to us"));
  auto panel = list->errorView();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->superview(), list->view());
  EXPECT_EQ(list->view()->subviews().back(), panel);
  EXPECT_EQ(panel->frame(), list->view()->bounds());
  EXPECT_EQ(panel->titleView->text(), std::optional<std::string>("No chats"));

  list->show(NavigationViewState::zeroData("Still none", "Write to us"));
  EXPECT_EQ(list->errorView(), panel) << "one panel, updated";
  EXPECT_EQ(panel->titleView->text(), std::optional<std::string>("Still none"));

  list->show(NavigationViewState::hide());
  EXPECT_FALSE(list->errorView());
  EXPECT_FALSE(panel->superview());
  list->show(NavigationViewState::zeroData("No chats", ""));
  ASSERT_TRUE(list->errorView());
  // `panel` still keeps the old object alive, so the new one cannot sit at the same address and
  // the comparison is reliable.
  EXPECT_NE(list->errorView(), panel);
}

TEST_F(DialogListTest, HeaderViewsTitleAndABackButtonThatLeavesTheList) {
  EXPECT_EQ(list->makeLeftView()->frame(), (ui::Rect{0, 0, 56, 52}));
  auto title = std::dynamic_pointer_cast<ui::Label>(list->makeCenterView());
  ASSERT_TRUE(title);
  // The width assumes a screen 375 wide: 263 + 2 * 56 = 375.
  EXPECT_EQ(title->frame(), (ui::Rect{4, 0, 263, 52}));
  EXPECT_NE(list->makeCenterView(), title) << "every call builds a new view";

  auto back = std::dynamic_pointer_cast<ui::Button>(list->makeRightView());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frame(), (ui::Rect{0, 0, 56, 52}));
  EXPECT_EQ(back->imageEdgeInsets(), (ui::EdgeInsets{14, 16, 14, 16}));
  EXPECT_EQ(back->accessibilityLabel().value_or(""), localizedBackButtonName())
      << "a screen reader gets no name for the button";
  back->sendActions(ui::ControlEvents::touchUpInside);
  // The pop is animated, so time is moved on before the stack is read.
  ui.advance(1);
  EXPECT_EQ(navigation->topViewController(), beneath);
}

TEST_F(DialogListTest, ThePresenterBindsOnceAndFollowsTheDialogs) {
  rx::Cell<ListedDialogs> dialogs;
  // With an empty `DialogOpening` the page presenter skips its subscription to picked
  // conversations, which this test does not need.
  auto presenter =
      std::make_shared<DialogListPresenter>(dialogs.readOnly(), MessengerRepository::sharedPtr(), DialogOpening{});
  presenter->attach(list);
  auto button = presenter->newDialogButtonPresenter()->button();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->superview(), list->view());
  EXPECT_EQ(button->accessibilityLabel().value_or(""), localizedNewConversationButtonName())
      << "a screen reader gets no name for it";
  EXPECT_EQ(list->dialogListWebView()->scrollView()->delegate(), presenter->newDialogButtonPresenter());
  // Holds before the page has loaded: subscribing to the cell delivers its current, empty list at
  // once.
  EXPECT_TRUE(list->errorView()) << "no dialogs: the empty state";

  // Finishing the load sends the whole list, even an empty one, and from then on changes go to the
  // page as differences.
  engine().completeLoad();
  EXPECT_EQ(engine().calls("initConversationList").size(), 1u);
  // Drops the calls recorded so far, so the counts below, including the last check for a second
  // `initConversationList`, cover only what follows.
  engine().clearScripts();
  // The page was sent no rows, so "a" counts as new and goes out through one `addConversations`
  // call.
  dialogs.accept(ListedDialogs({dialog("a", 1)}));
  EXPECT_FALSE(list->errorView());
  EXPECT_EQ(engine().calls("addConversations").size(), 1u);

  // Pushing the list again attaches nothing new.
  presenter->attach(list);
  EXPECT_EQ(presenter->newDialogButtonPresenter()->button(), button);
  EXPECT_TRUE(engine().calls("initConversationList").empty());
}

}  // namespace
}  // namespace wombat

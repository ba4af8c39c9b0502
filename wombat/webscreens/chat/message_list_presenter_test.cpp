#include "wombat/webscreens/chat/message_list_presenter.h"

#include <gtest/gtest.h>

#include "wombat/sdk/sdk_repositories.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/state/state_test_support.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

// The page presenter's load flag follows its page; others ask it to clear the flag by name.
template <class P>
concept WritesLoadFlag = requires(P& presenter) {
  presenter.webViewIsLoaded.accept(true);
}
|| requires(P& presenter) { presenter.webViewIsLoaded().accept(true); };
static_assert(!WritesLoadFlag<MessageListWebViewPresenter>);

/// A chat screen with its presenter over the fixture's fresh repositories, without network
/// settings, its page on a recording engine.
class MessageListPresenterTest : public ::testing::Test, public pagetest::PageFixture {
 protected:
  void open() {
    MessagePagingContext context;
    context.settings = nullptr;
    context.currentState = repositories.currentState;
    context.dialogs = repositories.dialogs;
    context.messages = repositories.messages;
    auto navigation = std::make_shared<NavigationViewPresenter>(&reachability);
    presenter = MessageListPresenter::make(nullptr, context, repositories.messenger);
    screen = MessageListScreen::make(navigation, presenter->webViewPresenter(), environment);
    presenter->attach(screen);
    ui.show(screen);
    screen->view()->layoutIfNeeded();
    engine().commit(pagetest::kWidgetBase + "external-widget/test/0.4.4/ios/");
    engine().finish();
    ui.advance(0);
  }

  std::shared_ptr<MessageListPresenter> presenter;
  std::shared_ptr<MessageListScreen> screen;
};

TEST_F(MessageListPresenterTest, WithoutOpenDialogTheLoadedPageShowsOnlyTheWelcomeMessage) {
  open();
  ASSERT_TRUE(presenter->webViewPresenter()->webViewIsLoaded().value());
  EXPECT_TRUE(presenter->webViewIsInit().value());
  const auto stored = repositories.messages->repository("0")->messages().value();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front()->id, "0");
  EXPECT_EQ(stored.front()->body, MessageListPresenter::kNoWelcomeText);
  const auto& shown = presenter->webViewPresenter()->displayedMessages;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ((*shown.begin())->body, MessageListPresenter::kNoWelcomeText);
}

TEST_F(MessageListPresenterTest, AFirstPageThatCannotBeAskedForShowsTheConnectionErrorAndLeavesThePage) {
  repositories.currentState->saveOpenDialogId(std::string("d1"));
  repositories.messages->repository("d1")->add(testsupport::makeMessage("m1", std::string("d1")));
  std::vector<NavigationViewState::Kind> states;
  auto watch = repositories.currentState->state().subscribe(
      [&](const NavigationViewState& state) { states.push_back(state.kind()); });
  open();
  // Without network settings the first page's stream fails (not an error answer): the state goes
  // to the connection error and the page is not initialised with a half-loaded dialog.
  EXPECT_FALSE(presenter->webViewIsInit().value());
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), NavigationViewState::Kind::connectError);
  EXPECT_TRUE(presenter->webViewPresenter()->displayedMessages.empty());
  watch.dispose();
}

}  // namespace
}  // namespace wombat

/*
 * Exercises the chat flow in two ways. `LoneFlow` calls `navigate` directly, so a test sees one
 * step's answer, stack and swipe actions without anything reacting to them. Tests that call
 * `ChatFixture::open` go through the runtime and its coordinator, so steps coming from screens and
 * header buttons are followed too. In both, `settle` and `ui.advance` must run before looking at
 * the effects of posted work or animations. Several tests hold weak pointers to show who keeps a
 * screen or presenter alive.
 */
#include "wombat/webscreens/flow/sdk_flow.h"

#include <gtest/gtest.h>

#include <functional>

#include "wombat/model/info_plist.h"
#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/wb_step.h"
#include "wombat/platform/ui/alert_controller.h"
#include "wombat/platform/ui/image_viewer_controller.h"
#include "wombat/webscreens/chat/message_list_presenter.h"
#include "wombat/webscreens/dialogs/dialog_list_presenter.h"
#include "wombat/webscreens/downloads/download_service.h"
#include "wombat/webscreens/flow/flow_test_support.h"
#include "wombat/webscreens/popup/popup_content_view.h"
#include "wombat/webscreens/popup/popup_view_controller.h"
#include "wombat/webscreens/screens/calendly.h"
#include "wombat/webscreens/screens/message_list_screen.h"

using namespace wombat;
using namespace wombat::flowtest;
using Kind = NavigationViewState::Kind;

namespace {

/// A flow shown in the fixture's window, driven step by step without a coordinator.
struct LoneFlow {
  // With no coordinator the contributors that `navigate` returns are heard by nobody, so the start
  // screen does not lead on to the chat by itself: tests send `messageList` on their own. Showing
  // the controller makes it the root that action sheets are presented on.
  explicit LoneFlow(ChatFixture& f) : flow(std::make_shared<SdkFlow>(*f.app, &f.ui.reachability)) {
    f.ui.show(flow->navigationController);
  }
  std::shared_ptr<SdkFlow> flow;
};

// Gives the swipe actions a text form, so that the table below can compare them and a failure
// prints readably. A step other than `dialogList`, such as the `closeChat` marker used there,
// reads as "step(other)".
std::string describe(const std::optional<WBSwipeAction>& action) {
  if (!action) return "none";
  if (action->kind() == WBSwipeAction::Kind::pop) return "pop";
  const auto* step = action->stepValue()->as<SdkStep>();
  return step && step->kind() == SdkStep::Kind::dialogList ? "step(dialogList)" : "step(other)";
}

}  // namespace

// A row names what one step leaves behind: both swipe actions and the kind of answer.
// "step(other)" in a row means that the step did not touch that side.
TEST(SdkFlowTest, StepsLeaveTheirSwipeActionsAndContributors) {
  struct Case {
    const char* name;
    flow::Step step;
    const char* left;
    const char* right;
    flow::FlowContributors::Kind answer;
  };
  // Both actions start set to something the flow never sets, so "unchanged" shows.
  const std::vector<Case> cases = {
      {"open chat", SdkStep::openChat(), "step(other)", "step(other)", flow::FlowContributors::Kind::one},
      {"dialog list before the chat screen", SdkStep::dialogList(), "step(other)", "step(other)",
       flow::FlowContributors::Kind::none},
      {"base step clears both", WBStep::openImage({"https://e.com/a.png"}, 0), "none", "none",
       flow::FlowContributors::Kind::none},
      {"chat screen", SdkStep::messageList(), "step(dialogList)", "step(other)", flow::FlowContributors::Kind::one},
      {"scheduling screen", SdkStep::openCalendly("https://calendly.com/a", "sig"), "step(other)", "pop",
       flow::FlowContributors::Kind::none},
      {"progress", SdkStep::showProgress(), "step(other)", "step(other)", flow::FlowContributors::Kind::none},
      {"foreign step", flow::Step(), "step(other)", "step(other)", flow::FlowContributors::Kind::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each row: a dialog list built by the chat screen row would otherwise
    // change what the dialog list step does.
    ChatFixture f;
    LoneFlow lone(f);
    auto& navigation = *lone.flow->navigationController;
    // `closeChat` serves as the marker because the flow sets nothing but `dialogList` and pop.
    navigation.initLeftSwipe(WBSwipeAction::step(SdkStep::closeChat()));
    navigation.initRightSwipe(WBSwipeAction::step(SdkStep::closeChat()));
    // For the chat screen row the left action goes from the marker to `dialogList` and the right
    // one keeps the marker; for the scheduling row it is the other way round, with pop on the
    // right.
    auto answer = lone.flow->navigate(c.step);
    EXPECT_EQ(answer.kind(), c.answer);
    EXPECT_EQ(describe(navigation.leftSwipeAction), c.left);
    EXPECT_EQ(describe(navigation.rightSwipeAction), c.right);
  }
}

// Covers the guard on `dialogListController`: the start screen is up, but the list has not been
// built yet.
TEST(SdkFlowTest, DialogListBeforeTheChatScreenDoesNothing) {
  ChatFixture f;
  LoneFlow lone(f);
  lone.flow->navigate(SdkStep::openChat());
  f.settle();
  // `auto` takes a copy, so the comparison at the end is with the stack as it was and not with the
  // live one.
  const auto before = lone.flow->navigationController->viewControllers();
  auto answer = lone.flow->navigate(SdkStep::dialogList());
  f.settle();
  EXPECT_EQ(answer.kind(), flow::FlowContributors::Kind::none);
  EXPECT_EQ(lone.flow->navigationController->viewControllers(), before);
}

// Follows the stack through the usual order: start screen alone, chat screen alone, then the chat
// screen with the list on top.
TEST(SdkFlowTest, TheChatScreenReplacesTheStartScreenAndTheDialogListGoesOverIt) {
  ChatFixture f;
  LoneFlow lone(f);
  auto& navigation = *lone.flow->navigationController;
  lone.flow->navigate(SdkStep::openChat());
  f.ui.advance(1);  // past the push animation
  lone.flow->navigate(SdkStep::messageList());
  f.ui.advance(1);  // past the push animation
  // One entry, not two: `messageList` empties the stack before it pushes.
  ASSERT_EQ(navigation.viewControllers().size(), 1u);
  auto chat = std::dynamic_pointer_cast<ChatScreen>(navigation.viewControllers().front());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->kind(), ChatScreenKind::messageList);
  ASSERT_NE(lone.flow->dialogListController, nullptr) << "the list is built with the chat screen";

  auto answer = lone.flow->navigate(SdkStep::dialogList());
  f.ui.advance(1);  // past the push animation
  EXPECT_EQ(answer.kind(), flow::FlowContributors::Kind::one);
  ASSERT_EQ(navigation.viewControllers().size(), 2u);
  // The same object the flow holds, which shows that the preloaded list is pushed and no second
  // one is made.
  EXPECT_EQ(navigation.viewControllers().back(), lone.flow->dialogListController);
  EXPECT_EQ(describe(navigation.rightSwipeAction), "pop");
}

// Here the coordinator is running, so a single `open` has to carry the chat through both the start
// screen and the chat screen without a step from the test.
TEST(SdkFlowTest, OpeningTheChatShowsTheChatScreenOnceTheStartScreenHasAppeared) {
  ChatFixture f;
  f.open();
  auto navigation = f.navigation();
  ASSERT_NE(navigation, nullptr);
  EXPECT_TRUE(f.app->isOpen().value());
  // The start screen asked for the chat screen as it appeared; the chat screen took its place.
  ASSERT_EQ(navigation->viewControllers().size(), 1u);
  auto chat = std::dynamic_pointer_cast<ChatScreen>(navigation->viewControllers().front());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->kind(), ChatScreenKind::messageList);
  EXPECT_EQ(f.shownState(*navigation), Kind::contentLoading);
  auto header = f.header();
  ASSERT_NE(header, nullptr);
  // The header made for the start screen is still in the navigation view after the chat screen has
  // replaced it.
  EXPECT_EQ(header->superview().get(), navigation->navigationView.get());
  // The flow is the transitions' source: its coordinator is the controller's delegate.
  EXPECT_NE(navigation->coordinator(), nullptr);
}

// Traces the state: offline at creation gives the error, `openChat` covers it with loading, and
// the next offline report brings the error back.
TEST(SdkFlowTest, OfflineShowsTheConnectionErrorFromCreationOnAndAgainAfterOpening) {
  ChatFixture f;
  // Set before the flow exists, so the error checked first can come only from the status delivered
  // on subscribing.
  f.ui.setOnline(false);
  LoneFlow lone(f);
  auto& navigation = *lone.flow->navigationController;
  EXPECT_EQ(f.shownState(navigation), Kind::connectError);
  lone.flow->navigate(SdkStep::openChat());
  // Loading replaces the error although the network is still down, because no new report has
  // arrived.
  EXPECT_EQ(f.shownState(navigation), Kind::contentLoading);
  // Going online first makes the following offline a change of status. The online report itself is
  // filtered out by the flow.
  f.ui.setOnline(true);
  f.ui.setOnline(false);
  EXPECT_EQ(f.shownState(navigation), Kind::connectError);
}

namespace {

// A property list that names the provider, standing for the one a runtime was given.
struct ProviderNamingPlist : InfoPlist {
  // Gives a value for one key and nothing for the others, so the name found in the page's settings
  // can be traced to this list.
  std::optional<std::string> getValue(Keys key, AppType) const override {
    if (key == Keys::providerName) return "Runtime Co";
    return std::nullopt;
  }
};

}  // namespace

// Hands the runtime and the factory objects of the test's own and then looks for those same
// objects in the chat page, by address where possible.
TEST(SdkFlowTest, TheChatTakesNetworkStateClientAndPropertyListFromItsRuntimeAndDownloadsFromItsFactory) {
  ChatFixture f;
  // The order of these declarations matters: locals are destroyed in reverse, and the runtime, the
  // download service and the manager refer to what is declared before them.
  ProviderNamingPlist plist;
  http::HttpClient client;
  DownloadManager manager{client};
  DownloadService downloads({}, storage::UserDefaults::standard(), manager);
  SdkApp::Environment environment;
  environment.repositories = f.repositories;
  environment.reachability = &f.ui.reachability;
  environment.httpClient = &client;
  environment.infoPlist = &plist;
  SdkApp app(std::move(environment));
  Messenger messenger;
  messenger.connectData = JsonValue::objectWith("title", JsonValue::string("Support"));
  f.repositories.messenger->update(messenger);

  // Offline before the factory makes the flow, so the error must already be up when the flow is
  // first looked at.
  f.ui.setOnline(false);
  ChatScreensFactory factory(nullptr, &downloads);
  // The cast is needed to reach the navigation controller and to send steps by hand.
  auto flow = std::dynamic_pointer_cast<SdkFlow>(factory.makeChatFlow(app));
  ASSERT_NE(flow, nullptr);
  f.ui.show(flow->navigationController);
  EXPECT_EQ(f.shownState(*flow->navigationController), Kind::connectError) << "the runtime's network state";
  flow->navigate(SdkStep::openChat());
  f.ui.advance(1);
  flow->navigate(SdkStep::messageList());
  f.ui.advance(1);
  // The chat screen is at the front because it replaced the start screen.
  auto chat = std::dynamic_pointer_cast<MessageListScreen>(flow->navigationController->viewControllers().front());
  ASSERT_NE(chat, nullptr);
  const auto& page = chat->presenter()->webViewPresenter();
  EXPECT_EQ(page->httpClient, &client);
  EXPECT_EQ(page->downloads, &downloads);
  auto settings = chat->messageListWebView()->currentWidgetSettings();
  ASSERT_TRUE(settings);
  // This text is set nowhere else in the test, so finding it shows that the settings read the
  // runtime's property list.
  EXPECT_EQ(settings->getString("provider_name"), "Runtime Co");
}

// The chat screen looks its open dialog up through the runtime's client, never the process's:
// the lookup comes over that client's kept connection.
TEST(SdkFlowTest, TheChatScreenLooksItsDialogUpThroughTheRuntimesClient) {
  // Two requests that arrive from the same client port share a connection. So the test first opens
  // one with its own client, notes the port and then expects the chat's lookup to arrive from it;
  // a request through another client would come from a different port.
  ChatFixture f;
  local_service::LocalService service;
  service.start();
  const auto user = service.world().addUser();
  const std::string dialogId = service.world().addDialog(user.id, "not listed yet");
  http::HttpClient client;
  SdkApp::Environment environment;
  environment.repositories = f.repositories;
  environment.reachability = &f.ui.reachability;
  environment.httpClient = &client;
  SdkApp app(std::move(environment));
  auto settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id);
  settings->apiBaseUrl = service.baseUrl();
  app.setNetworkSetting(settings);
  // Saved before the flow is built, so that the chat screen finds an open dialog to look up.
  f.repositories.currentState->saveOpenDialogId(dialogId);
  const std::uint16_t port = sdk_test::keptConnectionPort(client, service, f.ui.scope.queue());
  // Zero would mean that there is no kept connection, and the comparison at the end would prove
  // nothing.
  ASSERT_NE(port, 0);

  ChatScreensFactory factory(nullptr, nullptr);
  auto flow = std::dynamic_pointer_cast<SdkFlow>(factory.makeChatFlow(app));
  ASSERT_NE(flow, nullptr);
  f.ui.show(flow->navigationController);
  flow->navigate(SdkStep::openChat());
  f.ui.advance(1);
  flow->navigate(SdkStep::messageList());
  f.ui.advance(1);
  // The lookup crosses a real socket, so advancing the test's clock is not enough: the queue runs
  // until the service has seen the request, for ten seconds at most.
  ASSERT_TRUE(f.ui.scope.queue().runUntil([&] { return !service.requests("GET", "conversations/*").empty(); },
                                          std::chrono::seconds(10)));
  EXPECT_EQ(service.requests("GET", "conversations/*").back().clientPort, port);
}

// Checks that the order and style of the actions survive the conversion, and that choosing one
// runs that handler alone.
TEST(SdkFlowTest, ActionSheetGoesOnTheKeyWindowsRootWithItsActionsInOrder) {
  ChatFixture f;
  LoneFlow lone(f);
  std::vector<std::string> chosen;
  // One action for each style. The last has no handler, which is the case the flow guards against.
  std::vector<AlertAction> actions = {
      {"Retry", AlertAction::Style::default_, [&] { chosen.push_back("retry"); }},
      {"Delete", AlertAction::Style::destructive, [&] { chosen.push_back("delete"); }},
      {"Cancel", AlertAction::Style::cancel, {}},
  };
  EXPECT_EQ(lone.flow->navigate(SdkStep::openActionSheet(actions)).kind(), flow::FlowContributors::Kind::none);
  f.settle();
  auto sheet =
      std::dynamic_pointer_cast<ui::AlertController>(lone.flow->navigationController->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->preferredStyle(), ui::AlertStyle::actionSheet);
  EXPECT_FALSE(sheet->alertTitle().has_value());
  ASSERT_EQ(sheet->actions().size(), 3u);
  EXPECT_EQ(sheet->actions()[1]->title(), "Delete");
  EXPECT_EQ(sheet->actions()[1]->style(), ui::AlertActionStyle::destructive);
  EXPECT_EQ(sheet->actions()[2]->style(), ui::AlertActionStyle::cancel);
  // Index 1 is Delete, so the list below must hold "delete" once and no "retry".
  EXPECT_TRUE(f.ui.services->chooseAlertAction(1));
  f.settle();
  EXPECT_EQ(chosen, std::vector<std::string>{"delete"});
  // The action without handler is chosen without harm.
  lone.flow->navigate(SdkStep::openActionSheet(actions));
  f.settle();
  // Index 2 is Cancel, whose empty handler would throw if the button called it unguarded.
  EXPECT_TRUE(f.ui.services->chooseAlertAction(2));
}

// The flow's controller is not shown in a window here, and the reset takes away the windows there
// are, so the sheet has no root to go on.
TEST(SdkFlowTest, ActionSheetWithoutKeyWindowShowsNothing) {
  ChatFixture f;
  auto flow = std::make_shared<SdkFlow>(*f.app, &f.ui.reachability);
  ui::WindowList::shared().reset();
  flow->navigate(SdkStep::openActionSheet({{"Retry", AlertAction::Style::default_, {}}}));
  f.settle();
  EXPECT_EQ(f.ui.services->visibleAlert(), nullptr);
}

// Drives the two progress steps against the navigation controller's own view, which is where the
// flow places the toast.
TEST(SdkFlowTest, ProgressStepsShowAndHideTheToastOverTheChat) {
  ChatFixture f;
  LoneFlow lone(f);
  const auto& view = lone.flow->navigationController->view();
  lone.flow->navigate(SdkStep::showProgress());
  EXPECT_TRUE(f.ui.services->isToastActivityShown(*view));
  // A reference into the recorded requests: it is read before the next step, which may add to
  // them.
  const auto& request = f.ui.services->requests().back();
  // Half the size is the centre only because the bounds start at zero; the flow itself adds the
  // origin.
  EXPECT_EQ(request.center.x, view->bounds().width / 2);
  EXPECT_EQ(request.center.y, view->bounds().height / 2);
  lone.flow->navigate(SdkStep::hideProgress());
  EXPECT_FALSE(f.ui.services->isToastActivityShown(*view));
}

// Follows one close through everything it has to undo: the presented viewer, the saved dialog, the
// window and the coordinator.
TEST(SdkFlowTest, CloseChatDismissesWhatIsPresentedResetsTheStateAndDropsTheWindow) {
  ChatFixture f;
  // Gives the close something to reset; without a saved id the check for an empty one would pass
  // by itself.
  f.repositories.currentState->saveOpenDialogId(std::string("42"));
  f.open();
  auto navigation = f.navigation();
  ASSERT_NE(navigation, nullptr);
  std::weak_ptr<ChatWindow> window = f.app->windowChat();
  auto viewer = std::make_shared<ui::ImageViewerController>(std::vector<ui::ImageViewerItem>{}, 0);
  // A viewer over the chat shows that `closeChat` also dismisses what is presented on the
  // controller.
  navigation->present(viewer, false);
  f.settle();
  ASSERT_EQ(navigation->presentedViewController(), viewer);
  // From here on the test holds the chat weakly. Its own strong pointer is reset below, as it
  // would keep the controller alive and fail the last checks.
  std::weak_ptr<ui::ViewController> weakNavigation = navigation;
  std::weak_ptr<flow::FlowCoordinator> weakCoordinator = f.app->coordinator();
  navigation.reset();

  f.app->navigateTo(SdkStep::closeChat());
  f.settle();
  // The window and the coordinator are gone as soon as the queue has settled, while the viewer's
  // dismissal is still being animated.
  EXPECT_EQ(f.app->windowChat(), nullptr);
  EXPECT_EQ(f.app->coordinator(), nullptr);
  EXPECT_FALSE(f.app->isOpen().value());
  EXPECT_FALSE(f.repositories.currentState->dialogId().value().has_value());
  // The viewer leaves with its animation.
  f.ui.advance(1);
  EXPECT_EQ(viewer->presentingViewController(), nullptr);
  // Nothing keeps the chat window or its screens once it closed.
  EXPECT_TRUE(window.expired());
  EXPECT_TRUE(weakCoordinator.expired());
  EXPECT_TRUE(weakNavigation.expired());

  // The next opening builds a new chat.
  f.open();
  // The close must leave the runtime able to start over with a new flow.
  EXPECT_TRUE(f.app->isOpen().value());
  EXPECT_NE(f.navigation(), nullptr);
}

// Visits the chat, the dialog list, the scheduling screen and a pop-up, notes their parts weakly
// and at the end expects none to be left. A part that survives points to an ownership cycle or a
// forgotten strong reference.
TEST(SdkFlowTest, AClosedChatAndADismissedPopupLeaveNoScreenViewPresenterOrPageAlive) {
  ChatFixture f;
  std::vector<std::pair<std::string, std::weak_ptr<void>>> watched;
  // A `weak_ptr<void>` shares the object's reference count, so parts of unrelated types fit in one
  // list. A failed `ASSERT_NE` returns from this lambda only, and the test goes on.
  auto watch = [&](const std::string& name, const std::shared_ptr<void>& object) {
    ASSERT_NE(object, nullptr) << name;
    watched.emplace_back(name, object);
  };
  {
    // The block limits the strong pointers the test itself takes; left alive past `closeChat`,
    // they would keep the objects they point to.
    f.open();
    auto navigation = f.navigation();
    ASSERT_NE(navigation, nullptr);
    auto chat = std::dynamic_pointer_cast<MessageListScreen>(navigation->viewControllers().front());
    ASSERT_NE(chat, nullptr);
    watch("chat screen", chat);
    watch("chat presenter", chat->presenter());
    watch("chat page", chat->messageListWebView());
    watch("chat page presenter", chat->messageListWebViewPresenter());
    watch("composer", chat->inputBar());
    watch("composer presenter", chat->inputBarPresenter());
    watch("navigation controller", navigation);
    watch("header", f.header());

    f.app->navigateTo(SdkStep::dialogList());
    f.settle();
    f.ui.advance(1);  // past the push animation
    auto list = std::dynamic_pointer_cast<DialogList>(navigation->viewControllers().back());
    ASSERT_NE(list, nullptr);
    watch("dialog list", list);
    watch("dialog list presenter", list->presenter());
    watch("dialog list page", list->dialogListWebView());
    watch("dialog list page presenter", list->presenter()->webViewPresenter());

    // Pushed over the dialog list, so the close happens with three screens on the stack.
    f.app->navigateTo(SdkStep::openCalendly("https://calendly.com/a", "sig"));
    f.settle();
    f.ui.advance(1);
    auto scheduling = std::dynamic_pointer_cast<Calendly>(navigation->viewControllers().back());
    ASSERT_NE(scheduling, nullptr);
    watch("scheduling screen", scheduling);
    watch("scheduling page", scheduling->webView());
  }
  f.app->navigateTo(SdkStep::closeChat());
  // The animation is played out between the two settles, so that work posted when it ends also
  // runs before anything is checked.
  f.settle();
  f.ui.advance(1);
  f.settle();

  // A pop-up card while the chat is closed, then its dismissal.
  auto host = std::make_shared<ui::ViewController>();
  // With the chat closed a new host takes the window, and the pop-up card is presented on it.
  f.ui.show(host);
  auto popup = std::make_shared<Popup>();
  popup->id = "p1";
  popup->json = "{}";
  f.repositories.popups->add(popup);
  f.settle();
  {
    auto card = std::dynamic_pointer_cast<PopupViewController>(host->presentedViewController());
    ASSERT_NE(card, nullptr);
    // The card's view has to be loaded before its inner parts are noted.
    card->loadViewIfNeeded();
    watch("pop-up screen", card);
    watch("pop-up view", card->popupView());
    watch("pop-up page", card->popupView()->webView());
    watch("pop-up presenter", card->popupView()->presenter());
  }
  // Dismissed from the host, so that no step or coordinator takes part in letting the card go.
  host->dismiss(false);
  f.settle();
  f.ui.advance(1);
  f.settle();

  // Checked in one place at the end, with the name in the message, so one run lists all the parts
  // still alive.
  for (const auto& [name, object] : watched) EXPECT_TRUE(object.expired()) << name << " is still alive";
}

// Complements the closing test: leaks that end when the chat closes would pass there, so this one
// looks while it is open.
TEST(SdkFlowTest, WhileTheChatIsOpenOnlyItsScreensKeepTheirPresenters) {
  // The coordinator hears each screen's presenter while the screen is up, without owning it: a
  // presenter its screen lets go of is gone at once, also while the chat stays open.
  ChatFixture f;
  f.open();
  auto navigation = f.navigation();
  ASSERT_NE(navigation, nullptr);
  auto chat = std::dynamic_pointer_cast<MessageListScreen>(navigation->viewControllers().front());
  ASSERT_NE(chat, nullptr);
  f.app->navigateTo(SdkStep::dialogList());
  f.settle();
  f.ui.advance(1);
  auto list = std::dynamic_pointer_cast<DialogList>(navigation->viewControllers().back());
  ASSERT_NE(list, nullptr);

  // The presenters are kept weakly in the table; a strong pointer here would itself keep them
  // alive.
  const struct {
    const char* screen;
    std::weak_ptr<void> presenter;
    std::function<void()> letGo;
  } cases[] = {
      {"chat screen", chat->presenter(), [&] { chat->setPresenter(nullptr); }},
      {"dialog list", list->presenter(), [&] { list->setPresenter(nullptr); }},
  };
  for (const auto& c : cases) {
    // Alive before and gone after: without this check an already missing presenter would count as
    // a success.
    ASSERT_FALSE(c.presenter.expired()) << c.screen;
    c.letGo();
    f.settle();
    EXPECT_TRUE(c.presenter.expired()) << "the " << c.screen << "'s presenter is kept by someone else";
  }
  EXPECT_TRUE(f.app->coordinator()->isCoordinating()) << "the chat is still open";
}

// Uses the header as a user would see it, with the coordinator running so that a tap turns into a
// step.
TEST(SdkFlowTest, HeaderFollowsTheOperatorAndItsButtonsNavigate) {
  ChatFixture f;
  f.open();
  auto header = f.header();
  ASSERT_NE(header, nullptr);
  auto admin = std::make_shared<Admin>();
  f.publishAdmin(admin);
  // An operator without a name gets the fallback text, not an empty title.
  EXPECT_EQ(header->title()->text(), "Unknown admin name");
  // A new object instead of a change to the published one, so the second publication carries a
  // different operator.
  admin = std::make_shared<Admin>();
  admin->name = "Ann";
  f.publishAdmin(admin);
  EXPECT_EQ(header->title()->text(), "Ann");

  // The tap travels through the header's presenter, which is heard together with the chat screen,
  // and ends in the same closed state as a `closeChat` step.
  f.tapInChat(*header->closeButton());
  EXPECT_EQ(f.app->windowChat(), nullptr);
  EXPECT_FALSE(f.app->isOpen().value());
}

// Adding the pop-up to the repository is enough to present it; no chat flow is opened here.
TEST(SdkFlowTest, PopupsArrivingWhileTheChatIsClosedAreCardsOverTheKeyWindow) {
  ChatFixture f;
  auto host = std::make_shared<ui::ViewController>();
  f.ui.show(host);
  auto popup = std::make_shared<Popup>();
  popup->id = "p1";
  popup->json = "{}";
  f.repositories.popups->add(popup);
  f.settle();
  EXPECT_NE(std::dynamic_pointer_cast<PopupViewController>(host->presentedViewController()), nullptr);
  // Without a key window there is nothing to show it over.
  ui::WindowList::shared().reset();
  // The direct call reports failure through its result, which the repository route above does not
  // let a test see.
  EXPECT_FALSE(f.factory->presentPopup(*f.app, "p1"));
}

/*
 * Turns the chat's steps into changes on one navigation controller and answers the coordinator
 * with the screen and steppers to hear next. `navigate` is the way in: base steps go to `WBFlow`,
 * chat steps to a handler chosen by kind. The handlers share `navigationBarPresenter`, which
 * `openChat` attaches to the header and later screens contribute again, and
 * `dialogListController`, which `messageList` fills and `dialogList` needs. So the working order
 * is open chat, message list, then the dialog list or the scheduling screen; `closeChat` ends the
 * flow.
 */
#include "wombat/webscreens/flow/sdk_flow.h"

#include "wombat/api/reachability_service.h"
#include "wombat/navigation/colors.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/navigation/wb_step.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/alert_controller.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/host_services.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/webscreens/chat/message_list_presenter.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace wombat {

namespace {

// The default style leaves the switch and shares the last return, so a value outside the three
// enumerators also becomes an ordinary button.
ui::AlertActionStyle alertStyle(AlertAction::Style style) {
  switch (style) {
    case AlertAction::Style::cancel:
      return ui::AlertActionStyle::cancel;
    case AlertAction::Style::destructive:
      return ui::AlertActionStyle::destructive;
    case AlertAction::Style::default_:
      break;
  }
  return ui::AlertActionStyle::default_;
}

/// A contributor heard only while `screen` is displayed and not after its dismissal, with
/// `steppers` merged in the order given.
flow::FlowContributor contributor(std::shared_ptr<flow::Presentable> screen,
                                  std::vector<std::shared_ptr<flow::Stepper>> steppers) {
  flow::FlowContributor made;
  made.presentable = std::move(screen);
  made.stepper = std::make_shared<flow::CompositeStepper>(std::move(steppers));
  return made;
}

}  // namespace

// The base class is constructed before `app_` is set, so the fallback for a null `reachability`
// has to read the parameter `app`. `app` is kept by reference and `downloads` as a raw pointer:
// both must outlive the flow.
SdkFlow::SdkFlow(SdkApp& app, ReachabilityService* reachability, DownloadService* downloads,
                 WebEngineFactory makeEngine)
    : WBFlow(std::nullopt, reachability ? reachability : &app.reachability()),
      navigationBarPresenter(std::make_shared<NavigationBarPresenter>(app.repositories().currentState)),
      app_(app),
      downloads_(downloads),
      makeEngine_(std::move(makeEngine)) {
  navigationController->setTintColor(colors::mainColor(*app_.repositories().messenger));
  navigationController->setCoordinator(coordinator);

  // The navigation view shows the connection error itself, without its presenter: a drop of the
  // network is visible on whatever screen is up, even before the first screen.
  ReachabilityService& service = reachability ? *reachability : app_.reachability();
  // Captured weakly, so the subscription does not prolong the view's life.
  std::weak_ptr<NavigationView> view = navigationController->navigationView;
  // Online reports are filtered out, so a returning network does not take the error down through
  // this subscription.
  service.isReachable()
      .asObservable()
      .filter([](ReachabilityService::Status status) { return status == ReachabilityService::Status::offline; })
      .subscribe([view](ReachabilityService::Status) {
        if (auto shown = view.lock()) shown->show(NavigationViewState::connectError());
      })
      .disposed(disposeBag);
}

// A step that is neither a `WBStep` nor an `SdkStep` is answered with no contributors, not treated
// as an error.
flow::FlowContributors SdkFlow::navigate(const flow::Step& step) {
  if (step.is<WBStep>()) return WBFlow::navigate(step);
  const auto* sdkStep = step.as<SdkStep>();
  if (!sdkStep) return flow::FlowContributors::none();
  switch (sdkStep->kind()) {
    case SdkStep::Kind::openActionSheet:
      return openActionSheet(*sdkStep);
    case SdkStep::Kind::openCalendly:
      return openCalendly(*sdkStep);
    case SdkStep::Kind::openChat:
      return openChat();
    case SdkStep::Kind::messageList:
      return messageList();
    case SdkStep::Kind::dialogList:
      return dialogList();
    case SdkStep::Kind::closeChat:
      return closeChat();
    case SdkStep::Kind::showProgress:
      return showProgress(true);
    case SdkStep::Kind::hideProgress:
      return showProgress(false);
  }
  // Each case above returns, so this is reached only by a kind that has no case.
  return flow::FlowContributors::none();
}

// Relies on `navigate` having matched the kind, since the action list is read without a check.
flow::FlowContributors SdkFlow::openActionSheet(const SdkStep& step) {
  auto sheet = std::make_shared<ui::AlertController>(std::nullopt, std::nullopt, ui::AlertStyle::actionSheet);
  for (const auto& action : *step.actions()) {
    // Copied, because the button may be tapped long after the step is gone.
    auto handler = action.handler;
    sheet->addAction(
        std::make_shared<ui::AlertAction>(action.title, alertStyle(action.style), [handler](const ui::AlertAction&) {
          // Calling an empty `std::function` throws, and an action such as a plain Cancel may come
          // without a handler.
          if (handler) handler();
        }));
  }
  // The sheet goes on the key window's root, not on this flow's own controller. With no key window
  // or no root it is dropped, and the answer stays the same.
  auto keyWindow = ui::Application::shared().keyWindow();
  auto root = keyWindow ? ui::rootViewController(*keyWindow) : nullptr;
  if (root) root->present(sheet, true);
  return flow::FlowContributors::none();
}

// The start screen is a placeholder: its presenter is contributed so that a step from it can move
// the chat on to `messageList`, which clears this screen away. The header made here stays in use
// after that.
flow::FlowContributors SdkFlow::openChat() {
  auto startPresenter = std::make_shared<StartPresenter>();
  auto start = std::make_shared<StartController>();
  startPresenter->attach(start);
  start->setPresenter(startPresenter);
  navigationController->pushViewController(start, false);
  auto header = NavigationBar::make(*app_.repositories().dialogs, colors::mainColor(app_.repositories().messenger));
  navigationController->navigationView->setNavigationBar(header);
  navigationController->presenter->show(NavigationViewState::contentLoading());
  navigationBarPresenter->attach(header);
  return flow::FlowContributors::one(contributor(start, {navigationBarPresenter, startPresenter}));
}

WebViewEnvironment SdkFlow::pageEnvironment() const {
  WebViewEnvironment environment;
  // Copied, not moved: the factory is needed again for the next page, and `messageList` alone
  // calls this twice.
  environment.makeEngine = makeEngine_;
  return runtimeEnvironment(app_, std::move(environment));
}

flow::FlowContributors SdkFlow::messageList() {
  navigationController->initLeftSwipe(WBSwipeAction::step(SdkStep::dialogList()));
  // Every part of the chat works with this flow's runtime: its session, its state, its facade.
  SdkApp* runtime = &app_;
  // A function, not a value, so a setting changed later is seen at the next read. It captures the
  // runtime instead of `this`, so it does not depend on the flow being alive.
  const NetworkSettingsSource settings = [runtime] { return runtime->networkSetting().value(); };
  auto pagePresenter = MessageListWebViewPresenter::make(app_.repositories());
  // The page presenter is filled in before `MessageListScreen::make` receives it, so the screen
  // starts with the complete set.
  pagePresenter->networkSettings = settings;
  pagePresenter->httpClient = &app_.httpClient();
  pagePresenter->infoPlist = &app_.infoPlist();
  pagePresenter->downloads = downloads_;
  pagePresenter->userPropertySink = [runtime](const std::vector<UserProperty>& properties) {
    runtime->setUserProperty(properties);
  };
  auto screen = MessageListScreen::make(navigationController->presenter, pagePresenter, pageEnvironment(), settings);
  // Empties the stack so that the push at the end makes the chat screen the root, with no start
  // screen left beneath to go back to.
  navigationController->setViewControllers({}, false);
  navigationController->presenter->show(NavigationViewState::contentLoading());
  auto presenter =
      MessageListPresenter::make(pagePresenter, MessagePagingContext::of(app_), app_.repositories().messenger);
  presenter->attach(screen);
  // Both layout requests run after the push: reaching the dialog list's view loads its page
  // before the user first opens the list.
  std::weak_ptr<MessageListScreen> weakScreen = screen;
  // Weak captures here and below: a chat closed before the queue gets to this work is not kept
  // alive by it.
  runloop::MainQueue::shared().post([weakScreen] {
    if (auto shown = weakScreen.lock()) shown->view()->setNeedsLayout();
  });
  // Built anew for each message list step, replacing an earlier list. Its being non-null is also
  // what lets `dialogList` go ahead.
  dialogListController = std::make_shared<DialogList>(navigationController->presenter, pageEnvironment());
  dialogListController->setPresenter(std::make_shared<DialogListPresenter>(
      app_.repositories().dialogs->dialogs(), app_.repositories().messenger, runtimeDialogOpening(app_)));
  std::weak_ptr<DialogList> weakList = dialogListController;
  runloop::MainQueue::shared().post([weakList] {
    if (auto list = weakList.lock()) list->view()->setNeedsLayout();
  });
  navigationController->pushViewController(screen, true);
  // The navigation controller is heard as a stepper here, unlike with the start screen and the
  // dialog list.
  return flow::FlowContributors::one(contributor(screen, {presenter, navigationBarPresenter, navigationController}));
}

flow::FlowContributors SdkFlow::openCalendly(const SdkStep& step) {
  const auto* link = step.calendly();
  calendlyWebView = Calendly::make(link->url, link->signature, pageEnvironment());
  // Only the right swipe is set; the left one stays as the screen below left it.
  navigationController->initRightSwipe(WBSwipeAction::pop());
  navigationController->pushViewController(calendlyWebView, true);
  // The scheduling screen's own steppers are not heard.
  return flow::FlowContributors::none();
}

flow::FlowContributors SdkFlow::dialogList() {
  // The list is built with the chat screen; before that there is nothing to show.
  if (!dialogListController) return flow::FlowContributors::none();
  navigationController->initRightSwipe(WBSwipeAction::pop());
  auto presenter = dialogListController->presenter();
  presenter->attach(dialogListController);
  navigationController->pushViewController(dialogListController, true);
  return flow::FlowContributors::one(contributor(dialogListController, {navigationBarPresenter, presenter}));
}

flow::FlowContributors SdkFlow::closeChat() {
  // Ends text editing first, while the view is still on screen.
  if (auto view = navigationController->view()) view->endEditing(true);
  navigationController->dismiss(true);
  // Resets the open dialog and operator, then tells the runtime, which drops this flow's
  // coordinator and the chat window at once.
  app_.finishChatFlow();
  return flow::FlowContributors::end(SdkStep::openChat());
}

// With no view there is nothing to place the toast over, so showing and hiding both do nothing.
flow::FlowContributors SdkFlow::showProgress(bool shown) {
  auto view = navigationController->view();
  if (!view) return flow::FlowContributors::none();
  auto& host = ui::HostServices::current();
  if (shown) {
    const auto bounds = view->bounds();
    // The centre includes the origin of the bounds: x 10 and width 300 give 160, not 150.
    host.showToastActivity(view, ui::Point{bounds.x + bounds.width / 2, bounds.y + bounds.height / 2});
  } else {
    host.hideToastActivity(view);
  }
  return flow::FlowContributors::none();
}

}  // namespace wombat

/*
 * Runs the chat from opening to closing and ties the session settings, the application state and
 * arriving pop-ups to it. The constructor subscribes to these streams, which from then on drive
 * the handlers below. Opening starts a flow whose window appears once the flow is ready; closing
 * is a signal on chatCloseAction_ that ends in closeChatWindow. The open flag in currentState is
 * set and cleared along this path and decides whether a pop-up is shown. Handlers that touch the
 * window, the coordinator or the channel assert the main thread.
 */
#include "wombat/sdk/sdk_app.h"

#include "wombat/api/reachability_service.h"
#include "wombat/model/info_plist.h"
#include "wombat/model/system_console.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/sdk/headless_chat_ui.h"
#include "wombat/sdk/screen_factories.h"
#include "wombat/sdk/sdk_realtime.h"
#include "wombat/sdk/wombat_notification_service.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace wombat {

std::string sdkAppGroupDomain() {
  auto named = InfoPlist::shared().getValue(InfoPlist::Keys::appGroupDomain, AppType::sdk);
  // An empty setting counts as missing, so the default suite name is used for both.
  if (named && !named->empty()) return *named;
  return kDefaultAppGroupDomain;
}

// The repositories are taken only as a complete set; a partly filled one is replaced by the shared
// set, not mixed with it.
SdkApp::SdkApp(Environment environment)
    : repositories_(environment.repositories.complete() ? environment.repositories : SdkRepositories::shared()),
      ui_(environment.ui ? environment.ui : std::make_shared<HeadlessChatUiFactory>()),
      realtime_(std::move(environment.realtime)),
      appGroupDefaults_(environment.appGroupDefaults
                            ? environment.appGroupDefaults
                            : [] { return storage::UserDefaults::suite(sdkAppGroupDomain()); }),
      reachability_(environment.reachability),
      httpClient_(environment.httpClient),
      infoPlist_(environment.infoPlist) {
  auto messenger = repositories_.messenger->messenger();
  isInit_ = messenger.asObservable().map([](const std::optional<Messenger>& m) { return m.has_value(); });
  // Absent settings are skipped, so a subscriber hears nothing when the messenger goes away and
  // has to watch isInit_ for that.
  appId_ = messenger.asObservable().compactMap([](const std::optional<Messenger>& m) -> std::optional<std::string> {
    if (!m) return std::nullopt;
    return m->appId;
  });

  // The subscriptions capture a plain this, so each holds a copy of this token and checks it
  // before touching a member.
  const runloop::CancellationToken alive = cancellation_.token();
  disposeBag_.insert(networkSetting_.asObservable().subscribe([this, alive](const std::shared_ptr<NetworkSettings>& s) {
    // A null value neither stops nor starts the channel; only present settings cause a restart.
    if (!alive.isCancelled() && s) restartRealtime(s);
  }));
  disposeBag_.insert(chatCloseAction_.subscribe([this, alive](const rx::Unit&) {
    if (!alive.isCancelled()) closeChatWindow();
  }));
  AppStateService& appState = environment.appState ? *environment.appState : AppStateService::shared();
  disposeBag_.insert(appState.onBackground().subscribe([this, alive](const rx::Unit&) {
    if (!alive.isCancelled()) saveBackgroundFlag(true);
  }));
  disposeBag_.insert(appState.onForeground().subscribe([this, alive](const rx::Unit&) {
    if (!alive.isCancelled()) saveBackgroundFlag(false);
  }));
  disposeBag_.insert(
      repositories_.popups->incomingPopup().subscribe([this, alive](const std::shared_ptr<Popup>& popup) {
        if (!alive.isCancelled() && popup) popupArrived(popup->id);
      }));
}

SdkApp::~SdkApp() {
  // Cancelling comes first, so a callback that still arrives while the bags are being emptied
  // finds its token cancelled and leaves the members alone.
  cancellation_.cancel();
  flowBag_.dispose();
  disposeBag_.dispose();
}

SdkApp& SdkApp::shared() {
  // The instance is never deleted, so references to it stay valid while other statics are
  // destroyed at exit.
  static SdkApp* instance = [] {
    // Made while the process's runtime is being made: the runtime and its push service are
    // reached late, when a frame or a restart asks for them.
    Environment environment;
    environment.realtime =
        makeSharedRealtimeChannel([]() -> WombatNotificationService& { return WombatNotificationService::shared(); },
                                  [] { return SdkApp::shared().networkSetting().value(); }, AppStateService::shared(),
                                  ReachabilityService::shared());
    environment.ui = installedScreenFactories().ui;
    return new SdkApp(std::move(environment));
  }();
  return *instance;
}

ReachabilityService& SdkApp::reachability() const {
  return reachability_ ? *reachability_ : ReachabilityService::shared();
}

http::HttpClient& SdkApp::httpClient() const { return httpClient_ ? *httpClient_ : http::HttpClient::shared(); }

const InfoPlist& SdkApp::infoPlist() const { return infoPlist_ ? *infoPlist_ : InfoPlist::shared(); }

const std::vector<std::string>& SdkApp::realtimeChannels() {
  static const std::vector<std::string> channels = {"conversation_reply", "conversation_reply_changed",
                                                    "conversation_typing", "conversation"};
  return channels;
}

void SdkApp::navigateTo(flow::Step step) {
  WOMBAT_ASSERT_MAIN();
  sdkStepper_->emit(step);
}

std::optional<std::string> SdkApp::getCurrentDialogId() const {
  WOMBAT_ASSERT_MAIN();
  const auto& defaults = repositories_.currentState->defaults();
  // The stored id wins even when the dialog list does not contain it; the list is only the
  // fallback.
  if (auto stored = defaults ? defaults->string("dialogId") : std::nullopt) return stored;
  const auto dialogs = repositories_.dialogs->dialogs().value();
  if (!dialogs.empty()) return dialogs.front().id;
  return std::nullopt;
}

std::shared_ptr<ChatScreen> SdkApp::getTopViewController() const {
  WOMBAT_ASSERT_MAIN();
  if (!windowChat_) return nullptr;
  // A root that is not a ChatNavigation has no stack to look at and gives null, just as a closed
  // chat does.
  auto navigation = std::dynamic_pointer_cast<ChatNavigation>(windowChat_->rootViewController());
  if (!navigation) return nullptr;
  auto stack = navigation->stack();
  if (stack.empty()) return nullptr;
  return stack.back();
}

void SdkApp::createFlowAndOpen() {
  WOMBAT_ASSERT_MAIN();
  auto chatFlow = ui_->makeChatFlow(*this);
  const runloop::CancellationToken alive = cancellation_.token();
  // Drops the readiness subscription of an earlier opening, so that only the new flow can still
  // bring up a window.
  flowBag_.dispose();
  flowBag_.insert(flow::Flows::whenReady(chatFlow, [this, alive](std::shared_ptr<flow::Presentable> root) {
    if (!alive.isCancelled()) showChatWindow(std::move(root));
  }));
  coordinator_ = std::make_shared<flow::FlowCoordinator>();
  // The flag is set before the flow starts and before any window exists, so a pop-up that arrives
  // while the flow is being prepared is already held back.
  repositories_.currentState->setOpen(true);
  coordinator_->coordinate(chatFlow, sdkStepper_);
}

void SdkApp::showChatWindow(std::shared_ptr<flow::Presentable> root) {
  WOMBAT_ASSERT_MAIN();
  windowChat_ = ui_->makeChatWindow();
  windowChat_->setRootViewController(std::move(root));
  windowChat_->makeKeyAndVisible();
}

void SdkApp::closeChatWindow() {
  WOMBAT_ASSERT_MAIN();
  // The coordinator may be the caller (the close step runs inside it): release it afterwards.
  auto finished = std::move(coordinator_);
  coordinator_.reset();
  // The readiness subscription holds the flow, and with it the navigation controller.
  flowBag_.dispose();
  windowChat_.reset();
  repositories_.currentState->setOpen(false);
  // The empty task exists only to own the coordinator: the reference it holds goes away with the
  // task on the main queue, after the calling step has returned.
  if (finished) runloop::MainQueue::shared().post([finished] {});
}

void SdkApp::setNetworkSetting(std::shared_ptr<NetworkSettings> settings) {
  // The constructor's subscription turns this into a restart, also when the same settings are set
  // again. Present settings belong on the main thread, which restartRealtime asserts.
  networkSetting_.accept(std::move(settings));
}

void SdkApp::setUserProperty(const std::vector<UserProperty>& properties) const {
  if (!facadeCalls_.setUserProperty) {
    SystemConsole::shared().write("User properties dropped: no facade runs this runtime", "Wombat");
    return;
  }
  facadeCalls_.setUserProperty(properties);
}

void SdkApp::trackEvent(const std::string& name, const std::string& params) const {
  if (!facadeCalls_.trackEvent) {
    SystemConsole::shared().write("Event \"" + name + "\" dropped: no facade runs this runtime", "Wombat");
    return;
  }
  facadeCalls_.trackEvent(name, params);
}

std::optional<User> SdkApp::storedUser() const {
  if (facadeCalls_.storedUser) return facadeCalls_.storedUser();
  return UserRepository().load();
}

void SdkApp::finishChatFlow() {
  WOMBAT_ASSERT_MAIN();
  // The open dialog is forgotten before the signal, so listeners to the close already see the
  // reset state. The window is taken down by the constructor's own subscription to that signal.
  repositories_.currentState->reset();
  chatCloseAction_.accept(rx::Unit{});
}

void SdkApp::saveOpenDialogIdNonOptional(const std::string& dialogId) {
  WOMBAT_ASSERT_MAIN();
  repositories_.currentState->saveOpenDialogId(dialogId);
}

void SdkApp::setRealtime(std::shared_ptr<RealtimeChannel> realtime) {
  WOMBAT_ASSERT_MAIN();
  realtime_ = std::move(realtime);
  if (auto current = networkSetting_.value()) restartRealtime(current);
}

void SdkApp::restartRealtime(const std::shared_ptr<NetworkSettings>& settings) {
  WOMBAT_ASSERT_MAIN();
  if (!realtime_) return;
  // The old sockets are closed first, so those of the previous session do not stay open beside the
  // new one.
  realtime_->stopAll();
  realtime_->start(settings, realtimeChannels());
}

void SdkApp::popupArrived(const std::string& popupId) {
  WOMBAT_ASSERT_MAIN();
  // A pop-up that arrives while the chat is open is passed over here and not queued for the close.
  if (isOpen().value()) return;
  ui_->presentPopup(*this, popupId);
}

void SdkApp::saveBackgroundFlag(bool isBackground) {
  WOMBAT_ASSERT_MAIN();
  // The suite is asked for at each write; when none is given, the flag is simply not written.
  auto suite = appGroupDefaults_ ? appGroupDefaults_() : nullptr;
  if (!suite) return;
  suite->set("isBackground", isBackground);
}

}  // namespace wombat

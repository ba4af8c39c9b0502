#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/api/network_settings.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/flow/flow_coordinator.h"
#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/screens_core/sdk_stepper.h"
#include "wombat/sdk/chat_ui.h"
#include "wombat/sdk/realtime_channel.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/app_state_service.h"
#include "wombat/state/user_property.h"
#include "wombat/state/user_repository.h"

namespace wombat {

class InfoPlist;
class ReachabilityService;
namespace http {
class HttpClient;
}

/// The app-group suite used when the library's property list names none.
inline constexpr const char* kDefaultAppGroupDomain = "group.wombat.sdk";

/// The library's runtime: the current session's network settings, the chat's stepper, flow
/// coordinator and window while the chat is open, the real-time restarts, the pop-ups that
/// arrive while the chat is closed and the background flag for the host's notification
/// extension. One per process; tests make their own.
class SdkApp {
 public:
  /// What the runtime works with; the shared instance uses the process's own.
  struct Environment {
    /// The conversation state (the shared repositories when left empty).
    SdkRepositories repositories;
    std::shared_ptr<ChatUiFactory> ui;
    /// Opens the app-group suite of the background flag (none when refused).
    std::function<std::shared_ptr<storage::UserDefaults>()> appGroupDefaults;
    /// The real-time channel (none: the runtime restarts nothing until one is installed).
    std::shared_ptr<RealtimeChannel> realtime;
    /// The application's foreground state (the process's when null).
    AppStateService* appState = nullptr;
    /// The network state the chat's screens show (the process's when null).
    ReachabilityService* reachability = nullptr;
    /// The client of the screens' own requests (the process's when null).
    http::HttpClient* httpClient = nullptr;
    /// The library's property list the screens read (the process's when null).
    const InfoPlist* infoPlist = nullptr;
  };

  explicit SdkApp(Environment environment);
  ~SdkApp();
  SdkApp(const SdkApp&) = delete;
  SdkApp& operator=(const SdkApp&) = delete;

  /// The process's runtime, made once on first use, with the real-time channel over the
  /// process's sockets and dispatcher.
  static SdkApp& shared();

  /// The current session's settings; every present value restarts the real-time channel.
  rx::ReadOnlyCell<std::shared_ptr<NetworkSettings>> networkSetting() const { return networkSetting_.readOnly(); }
  /// Makes `settings` the session's settings (the facade does, on setup, auth and logout).
  void setNetworkSetting(std::shared_ptr<NetworkSettings> settings);
  /// The coordinator of the open chat's flow; none while the chat is closed.
  const std::shared_ptr<flow::FlowCoordinator>& coordinator() const { return coordinator_; }
  /// The root stepper the chat flow hears.
  const std::shared_ptr<SdkStepper>& sdkStepper() const { return sdkStepper_; }
  /// The window of the open chat; none while the chat is closed.
  const std::shared_ptr<ChatWindow>& windowChat() const { return windowChat_; }
  /// One value each time the chat closes.
  rx::ReadOnlyEventStream<rx::Unit> chatCloseAction() const { return chatCloseAction_.readOnly(); }
  /// True while messenger settings are present; replays its latest value.
  rx::Observable<bool> isInit() const { return isInit_; }
  /// The application id of the messenger settings.
  rx::Observable<std::string> appId() const { return appId_; }
  /// The network state this runtime's screens show.
  ReachabilityService& reachability() const;
  /// The HTTP client of this runtime's screens.
  http::HttpClient& httpClient() const;
  /// The library's property list as this runtime reads it.
  const InfoPlist& infoPlist() const;
  /// The bundle the host handed over, if any.
  const std::optional<bundle::Bundle>& bundle() const { return bundle_; }
  void setBundle(std::optional<bundle::Bundle> bundle) { bundle_ = std::move(bundle); }

  /// Whether the chat is open (the current-state repository's cell itself).
  rx::ReadOnlyCell<bool> isOpen() const { return repositories_.currentState->isOpen(); }
  /// The conversation state this runtime works on.
  const SdkRepositories& repositories() const { return repositories_; }

  /// Sends `step` on the root stepper.
  void navigateTo(flow::Step step);
  /// The stored "dialogId"; else the first dialog of the list; else none.
  std::optional<std::string> getCurrentDialogId() const;
  /// The screen on top of the open chat; none when the chat is closed or shows nothing.
  std::shared_ptr<ChatScreen> getTopViewController() const;
  /// Opens the chat window on a new chat flow. Main thread.
  void createFlowAndOpen();
  /// What the chat flow does when it closes: forgets the open dialog and signals the close.
  void finishChatFlow();
  /// Stores `dialogId` under "dialogId" and publishes it as the open dialog.
  void saveOpenDialogIdNonOptional(const std::string& dialogId);

  /// The facade's operations that the chat's pages trigger: user properties and events.
  struct FacadeCalls {
    std::function<void(const std::vector<UserProperty>& properties)> setUserProperty;
    std::function<void(const std::string& name, const std::string& params)> trackEvent;
    StoredUserSource storedUser;
  };
  /// Installs the calls of the facade over this runtime (the facade does when it is made).
  void setFacadeCalls(FacadeCalls calls) { facadeCalls_ = std::move(calls); }
  /// Sends user-property operations through this runtime's facade; logged and dropped without one.
  void setUserProperty(const std::vector<UserProperty>& properties) const;
  /// Sends an event through this runtime's facade; logged and dropped without one.
  void trackEvent(const std::string& name, const std::string& params) const;
  /// The user this runtime's facade has stored, read from the facade's own store; the standard
  /// store's without a facade.
  std::optional<User> storedUser() const;

  /// Installs the visual parts (the chat screens, when they exist).
  void setUiFactory(std::shared_ptr<ChatUiFactory> ui) { ui_ = std::move(ui); }
  /// Installs the real-time channel; the current settings (if any) start it at once.
  void setRealtime(std::shared_ptr<RealtimeChannel> realtime);
  /// Whether a real-time channel is installed.
  bool hasRealtime() const { return realtime_ != nullptr; }
  /// Shows a pop-up campaign unless the chat is open.
  void popupArrived(const std::string& popupId);
  /// Writes the application's background state to the app-group suite.
  void saveBackgroundFlag(bool isBackground);
  /// The channels the real-time socket listens to, in order.
  static const std::vector<std::string>& realtimeChannels();

 private:
  void closeChatWindow();
  void showChatWindow(std::shared_ptr<flow::Presentable> root);
  void restartRealtime(const std::shared_ptr<NetworkSettings>& settings);

  rx::Cell<std::shared_ptr<NetworkSettings>> networkSetting_{nullptr};
  rx::DisposeBag disposeBag_;
  std::shared_ptr<flow::FlowCoordinator> coordinator_;
  const std::shared_ptr<SdkStepper> sdkStepper_ = std::make_shared<SdkStepper>();
  std::shared_ptr<ChatWindow> windowChat_;
  rx::EventStream<rx::Unit> chatCloseAction_;
  rx::Observable<bool> isInit_;
  rx::Observable<std::string> appId_;
  std::optional<bundle::Bundle> bundle_;
  SdkRepositories repositories_;
  std::shared_ptr<ChatUiFactory> ui_;
  std::shared_ptr<RealtimeChannel> realtime_;
  std::function<std::shared_ptr<storage::UserDefaults>()> appGroupDefaults_;
  FacadeCalls facadeCalls_;
  // The process's own stand in for those left null, when first asked for.
  ReachabilityService* reachability_;
  http::HttpClient* httpClient_;
  const InfoPlist* infoPlist_;
  rx::DisposeBag flowBag_;
  runloop::CancellationSource cancellation_;
};

/// The app-group suite named by the library's "appGroupDomain" setting, or the built-in one.
std::string sdkAppGroupDomain();

}  // namespace wombat

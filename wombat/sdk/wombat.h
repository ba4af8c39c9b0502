#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/api/event_prop_service.h"
#include "wombat/api/reachability_service.h"
#include "wombat/api/user_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/notifications/notification_center.h"
#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/sdk/chat_button.h"
#include "wombat/sdk/push_notification_checker.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/version.h"
#include "wombat/state/user_property.h"
#include "wombat/state/user_repository.h"

namespace wombat {

/// The user and the messenger settings of one session.
using SessionPair = std::pair<User, Messenger>;

/// The library's public facade: the host reaches everything through `Wombat::shared()`.
/// Every operation returns at once; results travel only through the handlers, on the main
/// queue, which the host drives.
class Wombat {
 public:
  using SuccessHandler = std::function<void()>;
  using ErrorHandler = std::function<void(const std::string&)>;

  /// What the facade works with; the shared instance uses the process's own.
  struct Environment {
    SdkApp* app = nullptr;
    /// Whether the network is usable (the process's service when null).
    ReachabilityService* reachability = nullptr;
    /// Where the stored user lives (the standard suites when left empty).
    UserStore userStore;
    std::shared_ptr<ChatButtonFactory> buttons;
    std::shared_ptr<notifications::NotificationCenter> notificationCenter;
    /// The API base URL of this facade's sessions (the library's "apiUrl" when none): a facade
    /// made against another service than the library's.
    std::optional<std::string> apiBaseUrl;
  };

  /// The single instance, made on first access (once, also under concurrent access).
  static Wombat& shared();
  /// A facade over `environment`, for tests and embedders that run more than one.
  static std::unique_ptr<Wombat> make(Environment environment);
  ~Wombat();
  Wombat(const Wombat&) = delete;
  Wombat& operator=(const Wombat&) = delete;

  /// The library's version; also sent by the connect request.
  const std::string version = WOMBAT_VERSION;
  /// The class version of the chat's web view; the library never sets one.
  int webVersion() const { return 0; }

  /// Keeps `bundle` for the host's own use (`bundle()` hands it back); nothing in the library
  /// reads it. In particular it does not change where the library connects: the service URLs
  /// ("apiUrl", "wssUrl") are read from the library's own bundle (see
  /// `bundle::setLibraryBundleDirectory`, or the WOMBAT_BUNDLE_DIR environment variable).
  void setBundle(bundle::Bundle bundle);
  const std::optional<bundle::Bundle>& bundle() const { return bundle_; }

  /// Starts a session with the API key once the network is reachable; exactly one handler is
  /// called once (none while the network stays unreachable). It first makes the stored data's
  /// folders and fails at once, storing nothing, when that fails (`prepareStoredDataFolders`).
  void setup(const std::string& apiKey, SuccessHandler successHandler, ErrorHandler errorHandler);
  /// What `auth`'s error handler hears when the latest setup failed and no session exists.
  static constexpr const char* kSetupNotSucceeded = "Setup has not succeeded: call setup again before auth";
  /// What it hears when the service answered without a user.
  static constexpr const char* kNoUserInAnswer = "The service answered without a user";

  /// Replaces the session's user by the host's identified user. Without a session it waits for a
  /// setup to succeed, and fails when the latest setup failed; exactly one handler is called once.
  void auth(const std::string& userId, const std::string& userAuthKey, SuccessHandler successHandler,
            ErrorHandler errorHandler);
  /// Forgets the user and everything of the session in memory, then starts an anonymous
  /// session with the stored API key.
  void logout();

  /// Opens the chat window on the newest pop-up chat dialog (or on none) once its operator is known.
  void openChat();
  /// Asks the chat flow to close.
  void closeChat();
  /// Sends user-property operations.
  void setUserProperty(const std::vector<UserProperty>& properties);
  /// Sends an event with its parameter text.
  void trackEvent(const std::string& name, const std::string& params);
  /// Shows the floating chat button in `view` once the library is ready and the dialogs are loaded.
  void showButton(const std::shared_ptr<HostView>& view);
  void hideButton();
  /// Replaces the button's image (none: the library's brand icon).
  void setButton(std::optional<ui::Image> icon);
  /// Reports the number of dialogs with unread messages, now and on every change. It counts the
  /// dialogs the library has loaded, and they load when the button is shown or the chat opens:
  /// until then the count is 0.
  void getUreadConversations(std::function<void(int)> handler);
  /// Decides how a notification arriving in the foreground is presented (with logging); the
  /// handler is always called, with no options when nothing is to be shown.
  void show(const notifications::DeliveredNotification& notification, const std::optional<std::string>& appGroupDomain,
            PushNotificationChecker::PresentationHandler completionHandler);

  /// The logged ending of a presentation decision.
  static void logPresentation(bool shownEarlier, const PushNotificationChecker::PresentationHandler& completionHandler);

  /// Clears the previously open dialog and opens `dialogId` (none: no dialog): sends one event
  /// once the dialog's operator is known, nothing when it cannot be found.
  rx::Observable<rx::Unit> prepareDialogOpening(const std::optional<std::string>& dialogId);

  /// The runtime this facade publishes into.
  SdkApp& app() const { return *app_; }
  /// The stored user.
  const UserRepository& userRepository() const { return userRepository_; }
  /// Whether a presence timer runs (at most one does).
  bool presenceRunning() const { return presenceRunning_; }

 private:
  explicit Wombat(Environment environment);
  void applyStoredSession(const User& user, const Messenger& messenger);
  void handleConnectResult(const WBResult<SessionPair>& result, const SuccessHandler& success,
                           const ErrorHandler& error);
  void handleAuthResult(const WBResult<std::optional<SessionPair>>& result, const SuccessHandler& success,
                        const ErrorHandler& error);
  void useSettings(const std::shared_ptr<NetworkSettings>& settings);
  /// The conversation state and the ways of opening the chat that a button made now works with.
  ChatButtonContext buttonContext();
  void startPresence();
  void stopPresence();
  std::shared_ptr<NetworkSettings> settingsFor(const User& user, const Messenger& messenger) const;

  std::string key_;
  std::shared_ptr<UserService> userService_;
  std::shared_ptr<EventPropService> eventPropertyService_;
  UserRepository userRepository_;
  std::shared_ptr<ChatButton> wombatButton_;
  rx::DisposeBag disposeBag_;
  std::optional<bundle::Bundle> bundle_;

  SdkApp* app_;
  ReachabilityService* reachability_;
  UserStore userStore_;
  std::shared_ptr<ChatButtonFactory> buttons_;
  std::shared_ptr<notifications::NotificationCenter> notificationCenter_;
  std::optional<std::string> apiBaseUrl_;
  rx::Disposable presence_;
  bool presenceRunning_ = false;
  // What the library's bundle lacks (a "widgetUrl", texts, images) is told to the log at the first
  // setup only.
  bool bundleChecked_ = false;
  // Whether the latest setup ended in its error handler (false while one is on its way).
  rx::Cell<bool> setupFailed_{false};
  runloop::CancellationSource cancellation_;
};

/// The second brand's name for the facade: `Vantor::shared()` is `Wombat::shared()`.
class Vantor : public Wombat {
 public:
  static Wombat& shared() { return Wombat::shared(); }
};

}  // namespace wombat

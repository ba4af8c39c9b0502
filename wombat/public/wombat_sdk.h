#pragma once

// The one header a host program includes. It names no internal type: the library's layers stay
// behind `WombatSdk`, whose work is done by the process-wide facade inside the library.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/platform/app/host_view.h"

namespace wombat {

/// What a user-property change does to the stored value.
enum class PropertyOperation { updateOrCreate, setOnce, add, delete_, append, union_, exclude };

/// One change to what the messaging service keeps about the user. `key` is a contact field
/// ("name", "phone", "email"), a shop field ("cart_amount", "revenue", ...) or a key of the host's own.
struct UserPropertyChange {
  std::string key;
  std::string value;
  PropertyOperation operation = PropertyOperation::updateOrCreate;
};

/// Where the library finds its settings and keeps its data; every member left empty keeps the
/// default. Set it before the first other call.
struct WombatSdkPaths {
  /// The library's bundle (WombatSDK.bundle): its Info.plist holds "apiUrl" and "wssUrl".
  std::optional<std::filesystem::path> libraryBundle;
  /// The host application's own bundle.
  std::optional<std::filesystem::path> mainBundle;
  /// The folder of the stored user, session and settings; default: "<id>/wombat" in
  /// $XDG_DATA_HOME when it is absolute, else in ".local/share" of $HOME or of the account's home
  /// in the password database, where <id> is the host bundle's "CFBundleIdentifier", else the
  /// program's file name. Give one where the process has no home (a service, a cron job).
  std::optional<std::filesystem::path> dataDirectory;
};

/// The string members of a push notification's payload, as the host received them.
using PushPayload = std::map<std::string, std::string>;

/// The library's entry point for a host: set up, identify the user, report properties and events,
/// open the chat and show its button, follow the unread count and hand over pushes. Every call
/// returns at once; handlers run later on the library's main queue, which the host drives with
/// `runFor`/`runUntil` or from its own loop through `eventFd()` and `runPending()`. Calls and
/// handlers belong to the thread that first used the library.
class WombatSdk {
 public:
  using SuccessHandler = std::function<void()>;
  using ErrorHandler = std::function<void(const std::string& reason)>;

  /// Receives the library's log, one line "<subsystem> [<category>] <text>" a call.
  using LogHandler = std::function<void(const std::string& line)>;

  /// Points the library at its bundle, the host's bundle and its data folder.
  static void configure(const WombatSdkPaths& paths);
  /// Sends the library's log lines to `handler` instead of the system log (or standard error);
  /// an empty handler gives them back. The handler may be called from any of the library's
  /// threads, one line at a time, and must not block.
  static void setLogHandler(LogHandler handler);
  /// The single instance; the library's objects live for the process.
  static WombatSdk& shared();

  WombatSdk(const WombatSdk&) = delete;
  WombatSdk& operator=(const WombatSdk&) = delete;

  /// The library's version text.
  std::string version() const;

  /// Starts a session with the application's API key once the network is reachable; exactly one
  /// of the handlers is called, once. Without the library's bundle, or without "apiUrl" in its
  /// Info.plist, the error handler is called at once with what is missing and where. So it is,
  /// and nothing is stored, without a data folder (no `WombatSdkPaths::dataDirectory` and no
  /// home), or when the data folder or the app group's is not the user's own or group or others
  /// may write to it; the text names the folder.
  void setup(const std::string& apiKey, SuccessHandler onSuccess, ErrorHandler onError);
  /// Identifies the host's user after a successful setup; `userAuthKey` is the host's signature.
  void auth(const std::string& userId, const std::string& userAuthKey, SuccessHandler onSuccess, ErrorHandler onError);
  /// Forgets the user and starts an anonymous session with the stored API key.
  void logout();

  /// Sends user-property changes (dropped, with a log line, before setup).
  void setUserProperty(const std::vector<UserPropertyChange>& changes);
  /// Sends an event with its parameter text (usually JSON).
  void trackEvent(const std::string& name, const std::string& params);

  /// Opens the chat window; closes it.
  void openChat();
  void closeChat();
  /// Shows the floating chat button in `view` once the library is ready and the dialogs are
  /// loaded (a view of the library's view layer draws it; a bare `HostView` holds it undrawn);
  /// hides it.
  void showButton(const std::shared_ptr<HostView>& view);
  void hideButton();
  /// Replaces the button's image by the picture in `imageFile` (PNG or JPEG, one pixel a point);
  /// none gives back the library's own. A file that cannot be read changes nothing (false).
  bool setButton(const std::optional<std::filesystem::path>& imageFile);
  /// Reports the number of dialogs with unread messages now and on every change. The dialogs are
  /// loaded by `showButton`; without it the count stays 0.
  void getUreadConversations(std::function<void(int count)> handler);

  /// The device's push token (empty text: none), sent to the service with the session.
  void setPushToken(const std::string& token);
  void deletePushToken();
  /// Whether a push with this payload comes from the messaging service.
  bool canHandlePush(const PushPayload& payload) const;
  /// The user tapped such a push: opens the chat on its dialog.
  void openPush(const PushPayload& payload);
  /// Shows the library's local notifications (an operator's answer while the chat is closed) on the
  /// desktop, through the notification service on the session bus; a click on one opens its
  /// dialog as `openPush` does. False when there is no session bus: they stay inside the process.
  /// `WombatGtk::attach` does this by itself.
  bool useDesktopNotifications();

  /// Runs the main queue for `duration`.
  void runFor(std::chrono::milliseconds duration);
  /// Runs the main queue until `done` returns true or `timeout` passes; false on the timeout.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  /// A file descriptor that becomes readable when the main queue has work, for a host's own loop.
  int eventFd() const;
  /// Runs the work that is due now; returns how many tasks ran.
  std::size_t runPending();

 private:
  WombatSdk();
  ~WombatSdk();
  struct State;
  std::unique_ptr<State> state_;
};

// Whether a text contains a link to a meeting or scheduling service, for a host that shows such
// links its own way. Each searches the whole text, case-sensitively: a link inside a sentence counts.

/// A Skype meeting-join link (http or https).
bool isLinkToSkype(std::string_view text);
/// A Google Hangouts call or hangout link.
bool isLinkToHangouts(std::string_view text);
/// A Whereby room link (a room name after the host).
bool isLinkToWhereby(std::string_view text);
/// A Google Meet link (the published name says GoToMeeting; no GoToMeeting host is recognised).
bool isLinkToGoToMeeting(std::string_view text);
/// A Zoom meeting link, with or without its scheme and regional "usNNweb." label.
bool isLinkToZoom(std::string_view text);
/// A Calendly scheduling link.
bool isLinkToCalendly(std::string_view text);

}  // namespace wombat

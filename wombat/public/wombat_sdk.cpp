/*
 * Carries a host's calls into the library. Most instance methods forward to the facade or the push
 * service that `State` points to, turning public types into internal ones on the way; the run
 * methods go to the shared main queue instead. The first `shared()` builds `State`, which installs
 * the screen factories before it asks for either object. `configure` and `setLogHandler` are
 * static and build no instance, so a host can set paths and logging before anything else exists.
 */
#include "wombat/public/wombat_sdk.h"

#include <array>
#include <mutex>
#include <utility>

#include "wombat/model/system_console.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/desktop/notifications/freedesktop_notification_center.h"
#include "wombat/platform/log/system_log.h"
#include "wombat/platform/notifications/user_info_value.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/platform/ui/image_codec.h"
#include "wombat/public/desktop_notifications.h"
#include "wombat/public/screen_wiring.h"
#include "wombat/sdk/wombat.h"
#include "wombat/sdk/wombat_notification_service.h"
#include "wombat/state/user_property.h"

namespace wombat {
namespace {

// Maps by position, so the table must keep the order of `PropertyOperation`: `append` has value 4
// and picks the fifth entry. A value cast from outside the enum makes `at` throw std::out_of_range
// rather than read past the table.
UserProperty::Operations internalOperation(PropertyOperation operation) {
  static constexpr std::array<UserProperty::Operations, 7> kOperations = {
      UserProperty::Operations::updateOrCreate, UserProperty::Operations::setOnce, UserProperty::Operations::add,
      UserProperty::Operations::delete_,        UserProperty::Operations::append,  UserProperty::Operations::union_,
      UserProperty::Operations::exclude,
  };
  return kOperations.at(static_cast<std::size_t>(operation));
}

// Wraps each text in the value type the push service takes; the keys are unique already, so
// `emplace` drops none.
notifications::UserInfo userInfo(const PushPayload& payload) {
  notifications::UserInfo info;
  for (const auto& [key, value] : payload) info.emplace(key, notifications::UserInfoValue(value));
  return info;
}

runloop::MainQueue& queue() { return runloop::MainQueue::shared(); }

// Hands every log entry to the host's handler, one line at a time.
class HostLogSink final : public log::LogSink {
 public:
  explicit HostLogSink(WombatSdk::LogHandler handler) : handler_(std::move(handler)) {}
  void write(const log::LogEntry& entry) override {
    // The line is built before the lock is taken, so threads wait for each other only while the
    // handler runs.
    const std::string line = log::logLine(entry);
    // Recursive: a handler that itself makes the library log a line must not deadlock.
    std::lock_guard lock(mutex_);
    try {
      handler_(line);
    } catch (...) {
      // The host's handler failing must not end the library's work.
    }
  }

 private:
  std::recursive_mutex mutex_;
  WombatSdk::LogHandler handler_;
};

}  // namespace

// The facade and the push service are the library's process-wide objects; the entry point only
// makes sure the real screens are installed before they are first built.
struct WombatSdk::State {
  State() {
    installScreenFactories(screenFactories());
    facade = &Wombat::shared();
    push = &WombatNotificationService::shared();
  }
  // Both are borrowed from their `shared()` accessors; `State` deletes neither.
  Wombat* facade;
  WombatNotificationService* push;
};

void WombatSdk::configure(const WombatSdkPaths& paths) {
  if (paths.libraryBundle) bundle::setLibraryBundleDirectory(*paths.libraryBundle);
  if (paths.mainBundle) bundle::setMainBundleDirectory(*paths.mainBundle);
  if (paths.dataDirectory) storage::UserDefaults::setDirectory(*paths.dataDirectory);
}

void WombatSdk::setLogHandler(LogHandler handler) {
  // An empty handler must become a null sink. Wrapped in a `HostLogSink` it would throw on every
  // call, the catch there would swallow that, and every line would be lost.
  log::SystemLog::install(handler ? std::make_shared<HostLogSink>(std::move(handler)) : nullptr);
}

WombatSdk& WombatSdk::shared() {
  // Allocated and never deleted, so no destructor runs at exit while other static objects may
  // still use the instance. The static's initialisation also makes the first call build it just
  // once.
  static WombatSdk* instance = new WombatSdk();
  return *instance;
}

WombatSdk::WombatSdk() : state_(std::make_unique<State>()) {}
// Defined here, not in the header, because `unique_ptr` needs the complete `State` to delete it.
WombatSdk::~WombatSdk() = default;

std::string WombatSdk::version() const { return state_->facade->version; }

void WombatSdk::setup(const std::string& apiKey, SuccessHandler onSuccess, ErrorHandler onError) {
  state_->facade->setup(apiKey, std::move(onSuccess), std::move(onError));
}

void WombatSdk::auth(const std::string& userId, const std::string& userAuthKey, SuccessHandler onSuccess,
                     ErrorHandler onError) {
  state_->facade->auth(userId, userAuthKey, std::move(onSuccess), std::move(onError));
}

void WombatSdk::logout() { state_->facade->logout(); }

void WombatSdk::setUserProperty(const std::vector<UserPropertyChange>& changes) {
  // The converted list keeps the host's order and goes to the facade in one call, so several
  // changes travel together.
  std::vector<UserProperty> properties;
  properties.reserve(changes.size());
  for (const auto& change : changes)
    properties.emplace_back(change.key, change.value, internalOperation(change.operation));
  state_->facade->setUserProperty(properties);
}

void WombatSdk::trackEvent(const std::string& name, const std::string& params) {
  state_->facade->trackEvent(name, params);
}

void WombatSdk::openChat() { state_->facade->openChat(); }
void WombatSdk::closeChat() { state_->facade->closeChat(); }
void WombatSdk::showButton(const std::shared_ptr<HostView>& view) { state_->facade->showButton(view); }
void WombatSdk::hideButton() { state_->facade->hideButton(); }
// No path resets the image and counts as success. A path is read first and reaches the facade only
// if it decodes, so after a failed read the button still has its former image.
bool WombatSdk::setButton(const std::optional<std::filesystem::path>& imageFile) {
  if (!imageFile) {
    state_->facade->setButton(std::nullopt);
    return true;
  }
  auto image = ui::readImageFile(*imageFile);
  if (!image) {
    SystemConsole::shared().write("The button image " + imageFile->string() + " cannot be read", "Wombat");
    return false;
  }
  state_->facade->setButton(std::move(image));
  return true;
}

void WombatSdk::getUreadConversations(std::function<void(int count)> handler) {
  state_->facade->getUreadConversations(std::move(handler));
}

void WombatSdk::setPushToken(const std::string& token) { state_->push->setToken(token); }
void WombatSdk::deletePushToken() { state_->push->deleteToken(); }
bool WombatSdk::canHandlePush(const PushPayload& payload) const { return state_->push->canHandle(userInfo(payload)); }
void WombatSdk::openPush(const PushPayload& payload) { state_->push->clickNotification(userInfo(payload)); }
bool WombatSdk::useDesktopNotifications() {
  // A desktop centre already in place is kept. Installing again would replace it with one that has
  // an empty presenter, losing the window presenter that a GTK attachment gives its own. With no
  // current centre the cast yields null and the install goes ahead.
  if (std::dynamic_pointer_cast<desktop::FreedesktopNotificationCenter>(notifications::NotificationCenter::current()))
    return true;
  return installDesktopNotificationCenter({}) != nullptr;
}

void WombatSdk::runFor(std::chrono::milliseconds duration) { queue().runFor(duration); }
bool WombatSdk::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return queue().runUntil(done, timeout);
}
int WombatSdk::eventFd() const { return queue().eventFd(); }
std::size_t WombatSdk::runPending() { return queue().runPending(); }

}  // namespace wombat

#include "wombat/platform/desktop/notifications/freedesktop_notification_center.h"

#include <errno.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>

#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/desktop/notifications/glib_context_thread.h"
#include "wombat/platform/desktop/notifications/notify_parameters.h"
#include "wombat/platform/log/system_log.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat::desktop {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

void logError(const std::string& text) { log::SystemLog::write("WombatSDK", "Notifications", log::Level::error, text); }

}  // namespace

using notifications::DeliveredNotification;
using notifications::NotificationRequest;

// Everything but the constants and the pending requests belongs to the centre's thread. GLib's callbacks hold the state
// strongly, so it lives until the last of them gave its data back.
struct FreedesktopNotificationCenter::State : std::enable_shared_from_this<State> {
  struct Shown {
    std::uint32_t serviceId = 0;
    DeliveredNotification notification;
  };
  struct Pending {
    runloop::TimerHandle timer;
    std::uint64_t generation = 0;
  };
  struct Call {
    std::shared_ptr<State> state;
    std::function<void(GVariant* result, const GError* error)> reply;
  };
  struct Subscription {
    std::shared_ptr<State> state;
  };

  State(std::string name, Activation activation, std::weak_ptr<GlibContextThread> owner)
      : applicationName(std::move(name)), onActivate(std::move(activation)), thread(std::move(owner)) {}
  ~State() {
    g_clear_object(&connection);
    g_object_unref(cancellable);
  }

  const std::string applicationName;
  const Activation onActivate;
  const std::weak_ptr<GlibContextThread> thread;

  GDBusConnection* connection = nullptr;
  bool connecting = true;
  std::string connectionError;
  std::vector<std::function<void()>> waitingForConnection;
  std::optional<bool> bodyMarkup;  // known once the service named its capabilities
  std::vector<guint> subscriptions;
  GCancellable* cancellable = g_cancellable_new();
  int callbacksOwed = 0;  // GLib callbacks still to come, each holding the state
  bool closing = false;
  std::function<void()> onDrained;
  std::vector<Shown> shown;
  WillPresent willPresent;

  // Requests waiting for their trigger, from any thread.
  std::mutex pendingMutex;
  std::map<std::string, Pending> pending;
  std::uint64_t nextGeneration = 0;

  void connect(const std::string& address) {
    ++callbacksOwed;
    g_dbus_connection_new_for_address(address.c_str(),
                                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                      nullptr, cancellable, &State::onConnected, new Subscription{shared_from_this()});
  }

  static void onConnected(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Subscription> hold(static_cast<Subscription*>(data));
    State& state = *hold->state;
    GError* error = nullptr;
    state.connection = g_dbus_connection_new_for_address_finish(result, &error);
    state.connecting = false;
    if (error) {
      state.connectionError = error->message;
      if (!state.closing) logError("No session bus for desktop notifications: " + state.connectionError);
      g_error_free(error);
    } else if (!state.closing) {
      state.subscribe("NotificationClosed", &State::onClosed);
      state.subscribe("ActionInvoked", &State::onAction);
    }
    auto waiting = std::move(state.waitingForConnection);
    for (auto& send : waiting) send();
    state.callbackDone();
  }

  void subscribe(const char* member, GDBusSignalCallback callback) {
    ++callbacksOwed;
    subscriptions.push_back(g_dbus_connection_signal_subscribe(
        connection, kService, kInterface, member, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, callback,
        new Subscription{shared_from_this()}, [](gpointer data) {
          std::unique_ptr<Subscription> hold(static_cast<Subscription*>(data));
          hold->state->callbackDone();
        }));
  }

  void call(const char* method, GVariant* parameters, const char* replyType,
            std::function<void(GVariant*, const GError*)> reply) {
    ++callbacksOwed;
    g_dbus_connection_call(connection, kService, kPath, kInterface, method, parameters,
                           replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
                           &State::onReply, new Call{shared_from_this(), std::move(reply)});
  }

  static void onReply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!call->state->closing) call->reply(answer, error);
    if (answer) g_variant_unref(answer);
    if (error) g_error_free(error);
    call->state->callbackDone();
  }

  void callbackDone() {
    --callbacksOwed;
    if (closing && callbacksOwed == 0 && onDrained) std::exchange(onDrained, nullptr)();
  }

  /// Runs `send` once the connection is settled (made or failed).
  void whenConnected(std::function<void()> send) {
    if (connecting) {
      waitingForConnection.push_back(std::move(send));
    } else {
      send();
    }
  }

  /// Shows `request` (replacing what was shown under its identifier) and answers `completion`.
  void notify(const NotificationRequest& request, runloop::TimePoint date, const AddCompletion& completion) {
    if (closing) return;
    if (!connection) {
      refuse(completion, "no session bus (" + connectionError + ")");
      return;
    }
    if (!bodyMarkup) {
      // Asked once the service answers; until then every send asks first.
      call("GetCapabilities", nullptr, "(as)", [this, request, date, completion](GVariant* answer, const GError*) {
        if (answer) bodyMarkup = hasBodyMarkup(answer);
        send(request, date, completion);
      });
      return;
    }
    send(request, date, completion);
  }

  static bool hasBodyMarkup(GVariant* answer) {
    const gchar** capabilities = nullptr;
    g_variant_get(answer, "(^a&s)", &capabilities);
    bool found = false;
    for (auto it = capabilities; it && *it; ++it) found = found || std::string(*it) == "body-markup";
    g_free(capabilities);
    return found;
  }

  void send(const NotificationRequest& request, runloop::TimePoint date, const AddCompletion& completion) {
    auto replaced = findShown(request.identifier);
    const std::uint32_t replacesId = replaced == shown.end() ? 0 : replaced->serviceId;
    call("Notify", notifyParameters(request, applicationName, replacesId, bodyMarkup.value_or(false)), "(u)",
         [this, request, date, completion](GVariant* answer, const GError* error) {
           if (!answer) {
             refuse(completion, std::string("the notification service failed: ") + error->message);
             return;
           }
           std::uint32_t id = 0;
           g_variant_get(answer, "(u)", &id);
           std::erase_if(shown,
                         [&](const Shown& s) { return s.notification.request.identifier == request.identifier; });
           shown.push_back(Shown{id, DeliveredNotification{request, date}});
           if (completion) completion(std::nullopt);
           if (willPresent) willPresent(shown.back().notification, [](notifications::PresentationOptions) {});
         });
  }

  static void refuse(const AddCompletion& completion, const std::string& why) {
    logError("A notification was not shown: " + why);
    if (completion) completion(why);
  }

  std::vector<Shown>::iterator findShown(const std::string& identifier) {
    return std::find_if(shown.begin(), shown.end(),
                        [&](const Shown& s) { return s.notification.request.identifier == identifier; });
  }

  void close(std::vector<Shown>::iterator it) {
    if (connection) {
      call("CloseNotification", g_variant_new("(u)", it->serviceId), nullptr, [](GVariant*, const GError* error) {
        if (error) logError(std::string("A notification could not be closed: ") + error->message);
      });
    }
    shown.erase(it);
  }

  static void onClosed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
    State& state = *static_cast<Subscription*>(data)->state;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    std::uint32_t id = 0;
    std::uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    std::erase_if(state.shown, [id](const Shown& s) { return s.serviceId == id; });
  }

  static void onAction(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
    State& state = *static_cast<Subscription*>(data)->state;
    if (state.closing || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    std::uint32_t id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    if (std::string(key) != kDefaultActionKey || !state.onActivate) return;
    auto it = std::find_if(state.shown.begin(), state.shown.end(), [id](const Shown& s) { return s.serviceId == id; });
    if (it != state.shown.end()) state.onActivate(it->notification);
  }

  /// Stops everything and calls `drained` once GLib gave back every callback's data.
  void shutdown(std::function<void()> drained) {
    closing = true;
    onDrained = std::move(drained);
    cancelAllPending();
    g_cancellable_cancel(cancellable);
    for (guint id : std::exchange(subscriptions, {})) g_dbus_connection_signal_unsubscribe(connection, id);
    waitingForConnection.clear();
    if (callbacksOwed == 0) std::exchange(onDrained, nullptr)();
  }

  /// Hands `task` to the centre's thread, while the centre lives.
  void onThread(std::function<void()> task) const {
    if (auto owner = thread.lock()) owner->invoke(std::move(task));
  }

  using QueueRef = std::weak_ptr<runloop::MainQueue>;

  /// Starts the trigger of `request` on the main queue's clock. Any thread.
  void schedule(NotificationRequest request, const AddCompletion& completion, const QueueRef& queueRef) {
    auto queue = queueRef.lock();
    if (!queue) return;
    const auto delay = request.trigger ? request.trigger->timeInterval : runloop::Duration::zero();
    std::lock_guard lock(pendingMutex);
    auto& entry = pending[request.identifier];
    entry.timer.cancel();  // a request with the same identifier replaces the pending one
    entry.generation = ++nextGeneration;
    std::weak_ptr<State> weak = shared_from_this();
    entry.timer = queue->postAfter(
        delay, [weak, request = std::move(request), completion, generation = entry.generation, queueRef]() mutable {
          auto state = weak.lock();
          auto queue = queueRef.lock();
          if (!state || !queue || !state->takeDue(request, generation, queueRef)) return;
          const auto date = queue->clock().now();
          state->onThread([state, request = std::move(request), completion, date] {
            state->whenConnected([state, request, completion, date] { state->notify(request, date, completion); });
          });
        });
  }

  /// Whether the trigger of this generation is still the request's own; a repeating one starts over.
  bool takeDue(const NotificationRequest& request, std::uint64_t generation, const QueueRef& queue) {
    {
      std::lock_guard lock(pendingMutex);
      auto it = pending.find(request.identifier);
      if (it == pending.end() || it->second.generation != generation) return false;  // replaced or removed
      pending.erase(it);
    }
    if (request.trigger && request.trigger->repeats) schedule(request, {}, queue);
    return true;
  }

  void cancelPending(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(pendingMutex);
    for (const auto& identifier : identifiers) {
      auto it = pending.find(identifier);
      if (it == pending.end()) continue;
      it->second.timer.cancel();
      pending.erase(it);
    }
  }

  void cancelAllPending() {
    std::lock_guard lock(pendingMutex);
    for (auto& [identifier, p] : pending) p.timer.cancel();
    pending.clear();
  }
};

FreedesktopNotificationCenter::FreedesktopNotificationCenter(std::string busAddress, std::string applicationName,
                                                             Activation onActivate)
    : thread_(std::make_shared<GlibContextThread>()),
      state_(std::make_shared<State>(std::move(applicationName), std::move(onActivate), thread_)) {
  thread_->invoke([state = state_, address = std::move(busAddress)] { state->connect(address); });
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() {
  if (thread_->isCurrent()) {
    // Released from one of its own callbacks: the thread ends by itself once GLib is done.
    state_->shutdown([thread = thread_] {});
    return;
  }
  auto drained = std::make_shared<std::promise<void>>();
  auto done = drained->get_future();
  thread_->invoke([state = state_, drained] { state->shutdown([drained] { drained->set_value(); }); });
  done.wait();
}

std::optional<std::string> FreedesktopNotificationCenter::sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  char* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string result = std::string("unix:path=") + escaped;
  g_free(escaped);
  return result;
}

std::string FreedesktopNotificationCenter::hostApplicationName() {
  if (const char* name = g_get_application_name()) return name;
  const auto bundle = bundle::mainBundle();
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    if (auto value = bundle.objectForInfoDictionaryKey(key)) {
      if (const auto* text = value->asString(); text && !text->empty()) return *text;
    }
  }
  return program_invocation_short_name;
}

void FreedesktopNotificationCenter::add(NotificationRequest request, AddCompletion completion) {
  if (request.trigger && request.trigger->timeInterval <= runloop::Duration::zero()) {
    const std::string why = "the time interval of a trigger must be greater than 0";
    thread_->invoke([completion, why] { State::refuse(completion, why); });
    return;
  }
  state_->schedule(std::move(request), std::move(completion), runloop::MainQueue::sharedPtr());
}

void FreedesktopNotificationCenter::getDeliveredNotifications(DeliveredCompletion completion) {
  if (!completion) return;
  thread_->invoke([state = state_, completion] {
    std::vector<DeliveredNotification> delivered;
    for (const auto& s : state->shown) delivered.push_back(s.notification);
    completion(std::move(delivered));
  });
}

void FreedesktopNotificationCenter::removeDeliveredNotifications(std::vector<std::string> identifiers) {
  thread_->invoke([state = state_, identifiers = std::move(identifiers)] {
    for (const auto& identifier : identifiers) {
      auto it = state->findShown(identifier);
      if (it != state->shown.end()) state->close(it);
    }
  });
}

void FreedesktopNotificationCenter::removeAllDeliveredNotifications() {
  thread_->invoke([state = state_] {
    while (!state->shown.empty()) state->close(state->shown.begin());
  });
}

void FreedesktopNotificationCenter::removePendingNotificationRequests(std::vector<std::string> identifiers) {
  state_->cancelPending(identifiers);
}

void FreedesktopNotificationCenter::setWillPresent(WillPresent handler) {
  thread_->invoke([state = state_, handler = std::move(handler)] { state->willPresent = handler; });
}

}  // namespace wombat::desktop

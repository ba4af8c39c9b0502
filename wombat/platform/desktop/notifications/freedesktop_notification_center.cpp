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
constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

void logError(const std::string& text) { log::SystemLog::write("WombatSDK", "Notifications", log::Level::error, text); }

}  // namespace

using notifications::DeliveredNotification;
using notifications::NotificationRequest;

// Everything but the constants and the pending requests belongs to the centre's thread. GLib's callbacks hold the state
// strongly, so it lives until the last of them gave its data back.
struct FreedesktopNotificationCenter::State : std::enable_shared_from_this<State> {
  /// A notification on screen: the unique bus name of the service that showed it and its id there.
  /// Ids are the service's own, so a restarted service hands out the same ones again.
  struct Shown {
    std::string owner;
    std::uint32_t serviceId = 0;
    DeliveredNotification notification;
  };
  struct Pending {
    runloop::TimerHandle timer;
    std::uint64_t generation = 0;
  };
  /// A method's answer: its body (of the type asked for) or the error, and the unique name of the
  /// connection that answered.
  using Reply = std::function<void(GVariant* body, const GError* error, const std::string& sender)>;
  struct Call {
    std::shared_ptr<State> state;
    Reply reply;
    std::string replyType;
  };
  struct Subscription {
    std::shared_ptr<State> state;
  };

  State(std::string bus, std::string name, Activation activation, std::chrono::milliseconds timeout,
        std::weak_ptr<GlibContextThread> owner, std::weak_ptr<runloop::MainQueue> queue,
        runloop::CancellationToken alive)
      : address(std::move(bus)),
        applicationName(std::move(name)),
        onActivate(std::move(activation)),
        callTimeout(timeout),
        thread(std::move(owner)),
        mainQueue(std::move(queue)),
        centreAlive(std::move(alive)) {}
  ~State() {
    g_clear_object(&connection);
    g_object_unref(cancellable);
  }

  const std::string address;
  const std::string applicationName;
  const Activation onActivate;
  const std::chrono::milliseconds callTimeout;
  const std::weak_ptr<GlibContextThread> thread;
  const std::weak_ptr<runloop::MainQueue> mainQueue;
  // Cancelled when the centre is released: handlers already handed to the main queue are not called then.
  const runloop::CancellationToken centreAlive;

  GDBusConnection* connection = nullptr;
  bool connecting = false;
  std::string connectionError;
  std::vector<std::function<void()>> waitingForConnection;
  std::optional<bool> bodyMarkup;  // known once the service's present owner named its capabilities
  bool serviceSilent = false;      // a call timed out, and the service has not answered since
  std::vector<guint> subscriptions;
  gulong closedHandler = 0;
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

  void connect() {
    connecting = true;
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
      state.watchClosed();
      state.subscribe(kService, kInterface, "NotificationClosed", kPath, nullptr, &State::onClosed);
      state.subscribe(kService, kInterface, "ActionInvoked", kPath, nullptr, &State::onAction);
      state.subscribe(kBus, kBus, "NameOwnerChanged", kBusPath, kService, &State::onOwnerChanged);
    }
    auto waiting = std::move(state.waitingForConnection);
    for (auto& send : waiting) send();
    state.callbackDone();
  }

  void subscribe(const char* sender, const char* interface, const char* member, const char* path,
                 const char* firstArgument, GDBusSignalCallback callback) {
    ++callbacksOwed;
    subscriptions.push_back(g_dbus_connection_signal_subscribe(
        connection, sender, interface, member, path, firstArgument, G_DBUS_SIGNAL_FLAGS_NONE, callback,
        new Subscription{shared_from_this()}, [](gpointer data) {
          std::unique_ptr<Subscription> hold(static_cast<Subscription*>(data));
          hold->state->callbackDone();
        }));
  }

  void watchClosed() {
    ++callbacksOwed;
    closedHandler = g_signal_connect_data(
        connection, "closed", G_CALLBACK(&State::onConnectionClosed), new Subscription{shared_from_this()},
        [](gpointer data, GClosure*) {
          std::unique_ptr<Subscription> hold(static_cast<Subscription*>(data));
          hold->state->callbackDone();
        },
        static_cast<GConnectFlags>(0));
  }

  // The bus went away (or dropped us): what its services showed went with it, and the next request
  // opens a new connection.
  static void onConnectionClosed(GDBusConnection* closed, gboolean, GError* error, gpointer data) {
    State& state = *static_cast<Subscription*>(data)->state;
    if (state.closing || closed != state.connection) return;
    state.connectionError = error ? error->message : "the connection was closed";
    logError("The session bus closed the connection for desktop notifications: " + state.connectionError);
    state.dropConnection();
    state.shown.clear();
    state.forgetService();
  }

  void dropConnection() {
    if (!connection) return;
    for (guint id : std::exchange(subscriptions, {})) g_dbus_connection_signal_unsubscribe(connection, id);
    if (closedHandler) g_signal_handler_disconnect(connection, std::exchange(closedHandler, 0));
    g_clear_object(&connection);
  }

  void call(const char* method, GVariant* parameters, const char* replyType, Reply reply,
            const char* destination = kService) {
    if (!connection) {
      // The bus went away between a request's steps (after the capabilities, before `Notify`).
      if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, "The connection is closed");
      reply(nullptr, error, "");
      g_error_free(error);
      return;
    }
    ++callbacksOwed;
    GDBusMessage* message = g_dbus_message_new_method_call(destination, kPath, kInterface, method);
    if (parameters) g_dbus_message_set_body(message, parameters);
    g_dbus_connection_send_message_with_reply(
        connection, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, static_cast<gint>(callTimeout.count()), nullptr,
        cancellable, &State::onReply, new Call{shared_from_this(), std::move(reply), replyType ? replyType : ""});
    g_object_unref(message);
  }

  static void onReply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    State& state = *call->state;
    GError* error = nullptr;
    GDBusMessage* answer = g_dbus_connection_send_message_with_reply_finish(G_DBUS_CONNECTION(source), result, &error);
    GVariant* body = nullptr;
    std::string sender;
    if (answer && !g_dbus_message_to_gerror(answer, &error)) {
      body = g_dbus_message_get_body(answer);
      if (const char* name = g_dbus_message_get_sender(answer)) sender = name;
      if (!call->replyType.empty() && (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE(call->replyType.c_str())))) {
        body = nullptr;
        error = g_error_new(G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "the answer is not of type %s",
                            call->replyType.c_str());
      }
    }
    if (!state.closing) {
      state.noteAnswer(answer != nullptr, error);
      call->reply(body, error, sender);
    }
    if (answer) g_object_unref(answer);
    if (error) g_error_free(error);
    state.callbackDone();
  }

  static bool timedOut(const GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
  }

  // A service that does not answer is said once, not at every request it keeps waiting.
  void noteAnswer(bool answered, const GError* error) {
    if (answered) {
      serviceSilent = false;
    } else if (timedOut(error) && !serviceSilent) {
      serviceSilent = true;
      logError("The notification service does not answer within " + std::to_string(callTimeout.count()) +
               " ms: its notifications are refused until it does");
    }
  }

  void callbackDone() {
    --callbacksOwed;
    if (closing && callbacksOwed == 0 && onDrained) std::exchange(onDrained, nullptr)();
  }

  /// Runs `send` once a connection is settled (made or failed); opens one when there is none.
  void whenConnected(std::function<void()> send) {
    if (!connection && !connecting && !closing) connect();
    if (connecting) {
      waitingForConnection.push_back(std::move(send));
    } else {
      send();
    }
  }

  /// Hands `task` to the main queue, while the queue lives.
  void onMain(std::function<void()> task) const {
    if (auto queue = mainQueue.lock()) queue->post(std::move(task));
  }

  /// Hands a handler's call to the main queue, unless the centre is gone by then.
  void handlerOnMain(std::function<void()> task) const {
    onMain([alive = centreAlive, task = std::move(task)] {
      if (!alive.isCancelled()) task();
    });
  }

  /// Shows `request` (replacing what was shown under its identifier) and answers `completion`.
  void notify(const NotificationRequest& request, runloop::TimePoint date, const AddCompletion& completion) {
    if (closing) return;
    if (!connection) {
      refuse(completion, "no session bus (" + connectionError + ")");
      return;
    }
    if (!bodyMarkup && !serviceSilent) {
      // Asked once the service answers; until then every send asks first. A silent service is not
      // asked again: its text goes plain.
      call("GetCapabilities", nullptr, "(as)",
           [this, request, date, completion](GVariant* answer, const GError*, const std::string&) {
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
         [this, request, date, completion](GVariant* answer, const GError* error, const std::string& sender) {
           if (!answer) {
             refuse(completion, std::string("the notification service failed: ") + error->message, !timedOut(error));
             return;
           }
           std::uint32_t id = 0;
           g_variant_get(answer, "(u)", &id);
           std::erase_if(shown,
                         [&](const Shown& s) { return s.notification.request.identifier == request.identifier; });
           shown.push_back(Shown{sender, id, DeliveredNotification{request, date}});
           if (completion) onMain([completion] { completion(std::nullopt); });
           if (willPresent) {
             handlerOnMain([handler = willPresent, delivered = shown.back().notification] {
               handler(delivered, [](notifications::PresentationOptions) {});
             });
           }
         });
  }

  /// Answers `completion` with `why` on the main queue, with a log line unless one was written already.
  void refuse(const AddCompletion& completion, const std::string& why, bool log = true) const {
    if (log) logError("A notification was not shown: " + why);
    if (completion) onMain([completion, why] { completion(why); });
  }

  std::vector<Shown>::iterator findShown(const std::string& identifier) {
    return std::find_if(shown.begin(), shown.end(),
                        [&](const Shown& s) { return s.notification.request.identifier == identifier; });
  }

  void close(std::vector<Shown>::iterator it) {
    if (connection) {
      // To the service that showed it, never to whoever owns the name by now.
      call(
          "CloseNotification", g_variant_new("(u)", it->serviceId), nullptr,
          [](GVariant*, const GError* error, const std::string&) {
            if (error) logError(std::string("A notification could not be closed: ") + error->message);
          },
          it->owner.empty() ? kService : it->owner.c_str());
    }
    shown.erase(it);
  }

  /// Forgets what was learned of the service's owner: the next request asks the capabilities again.
  void forgetService() {
    bodyMarkup.reset();
    serviceSilent = false;
  }

  static void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
    State& state = *static_cast<Subscription*>(data)->state;
    if (state.closing || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    // The old owner's notifications went with it (a notification service shows nothing of a
    // connection it no longer has), and the new owner may read other markup.
    std::erase_if(state.shown, [&](const Shown& s) { return s.owner == oldOwner; });
    state.forgetService();
  }

  static void onClosed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
    State& state = *static_cast<Subscription*>(data)->state;
    if (!sender || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    std::uint32_t id = 0;
    std::uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    std::erase_if(state.shown, [&](const Shown& s) { return s.serviceId == id && s.owner == sender; });
  }

  static void onAction(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
    State& state = *static_cast<Subscription*>(data)->state;
    if (state.closing || !sender || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    std::uint32_t id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    if (std::string(key) != kDefaultActionKey || !state.onActivate) return;
    auto it = std::find_if(state.shown.begin(), state.shown.end(),
                           [&](const Shown& s) { return s.serviceId == id && s.owner == sender; });
    if (it == state.shown.end()) return;
    state.handlerOnMain([activate = state.onActivate, clicked = it->notification] { activate(clicked); });
  }

  /// Stops everything and calls `drained` once GLib gave back every callback's data.
  void shutdown(std::function<void()> drained) {
    closing = true;
    onDrained = std::move(drained);
    cancelAllPending();
    g_cancellable_cancel(cancellable);
    if (connection) {
      for (guint id : std::exchange(subscriptions, {})) g_dbus_connection_signal_unsubscribe(connection, id);
      if (closedHandler) g_signal_handler_disconnect(connection, std::exchange(closedHandler, 0));
    }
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
                                                             Activation onActivate,
                                                             std::chrono::milliseconds callTimeout)
    : thread_(std::make_shared<GlibContextThread>()),
      state_(std::make_shared<State>(std::move(busAddress), std::move(applicationName), std::move(onActivate),
                                     callTimeout, thread_, runloop::MainQueue::sharedPtr(), alive_.token())) {
  thread_->invoke([state = state_] { state->connect(); });
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() {
  alive_.cancel();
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
    state_->refuse(completion, "the time interval of a trigger must be greater than 0");
    return;
  }
  state_->schedule(std::move(request), std::move(completion), runloop::MainQueue::sharedPtr());
}

void FreedesktopNotificationCenter::getDeliveredNotifications(DeliveredCompletion completion) {
  if (!completion) return;
  thread_->invoke([state = state_, completion] {
    std::vector<DeliveredNotification> delivered;
    for (const auto& s : state->shown) delivered.push_back(s.notification);
    state->onMain([completion, delivered = std::move(delivered)]() mutable { completion(std::move(delivered)); });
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

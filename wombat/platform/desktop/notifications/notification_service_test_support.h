#pragma once

// A private session bus and a stand-in of the desktop's notification service on it, for tests.

#include <gio/gio.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wombat/platform/desktop/notifications/glib_context_thread.h"
#include "wombat/platform/log/socket_folder_test_support.h"

namespace wombat::desktop::test {

/// A session bus of the test's own (GIO's test bus: a dbus-daemon of its own), whose address is
/// DBUS_SESSION_BUS_ADDRESS for the scope's life. GIO's test bus clears DISPLAY and
/// XDG_RUNTIME_DIR; the scope puts them back, so a display test keeps its X server.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    address_ = g_test_dbus_get_bus_address(bus_);
    restore(kKept);
  }
  ~PrivateSessionBus() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
    restore(kAll);
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  static constexpr int kKept = 2;  // the first entries of `saved_`: those kept while the bus is up
  static constexpr int kAll = 3;
  static std::optional<std::string> read(const char* name) {
    const char* value = ::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  void restore(int count) {
    for (int i = 0; i < count; ++i) {
      const auto& [name, value] = saved_[i];
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

  std::pair<const char*, std::optional<std::string>> saved_[kAll] = {
      {"DISPLAY", read("DISPLAY")},
      {"XDG_RUNTIME_DIR", read("XDG_RUNTIME_DIR")},
      {"DBUS_SESSION_BUS_ADDRESS", read("DBUS_SESSION_BUS_ADDRESS")},
  };
  GTestDBus* bus_ = nullptr;
  std::string address_;
};

/// A dbus-daemon of the test's own at a fixed socket in a private folder, which the test stops
/// and starts again: a session bus that goes away and comes back at the same address. It leaves
/// the environment alone.
class RestartableBus {
 public:
  RestartableBus() {
    const auto socket = folder_.path() / "bus";
    address_ = "unix:path=" + socket.string();
    std::ofstream(folder_.path() / "bus.conf")
        << "<busconfig><type>session</type><listen>" << address_
        << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    start();
  }
  ~RestartableBus() { stop(); }
  RestartableBus(const RestartableBus&) = delete;
  RestartableBus& operator=(const RestartableBus&) = delete;

  const std::string& address() const { return address_; }

  /// Starts the daemon and returns once it listens.
  void start() {
    if (pid_ > 0) return;
    std::filesystem::remove(folder_.path() / "bus");
    const std::string config = "--config-file=" + (folder_.path() / "bus.conf").string();
    const char* argv[] = {"dbus-daemon", config.c_str(), "--nofork", "--print-address=1", nullptr};
    gint output = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &pid_, nullptr, &output, nullptr, nullptr)) {
      pid_ = 0;
      return;
    }
    // The daemon prints its address once it listens.
    char c = 0;
    while (::read(output, &c, 1) == 1 && c != '\n') {
    }
    ::close(output);
  }
  /// Ends the daemon: every connection to it closes.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
    pid_ = 0;
  }

 private:
  test_support::SocketFolder folder_;
  std::string address_;
  GPid pid_ = 0;
};

/// A stand-in of the notification service (`org.freedesktop.Notifications`) on a bus: it records
/// the calls it gets, answers `Notify` with ids from 1 on, and emits the service's signals when
/// told. It runs on a thread of its own; every accessor is safe from any thread. A new one after
/// another on the same bus is the service restarted: it owns the name once made, and hands out the
/// same ids again.
class FakeNotificationService {
 public:
  /// One `Notify` call: its arguments, hints as text (a text hint as it is, others printed), and
  /// the id it was answered.
  struct Notification {
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints;
    std::int32_t expireTimeout = 0;
    std::uint32_t id = 0;
  };

  /// Takes the service's name on the bus at `address` before it returns.
  explicit FakeNotificationService(const std::string& address,
                                   std::vector<std::string> capabilities = {"actions", "body"})
      : capabilities_(std::move(capabilities)) {
    std::promise<void> ready;
    thread_.invoke([this, address, &ready] {
      connection_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
      static const GDBusInterfaceVTable vtable = {&FakeNotificationService::onCall, nullptr, nullptr, {}};
      registration_ =
          g_dbus_connection_register_object(connection_, kPath, node->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      // Until the bus noticed a former owner's end, the name is not free: ask again until it is ours.
      constexpr guint32 kDoNotQueue = 4;
      constexpr guint32 kPrimaryOwner = 1;
      for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
           std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        GVariant* owned = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", kName, kDoNotQueue), G_VARIANT_TYPE("(u)"),
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        guint32 result = 0;
        if (owned) {
          g_variant_get(owned, "(u)", &result);
          g_variant_unref(owned);
        }
        if (result == kPrimaryOwner) break;
      }
      ready.set_value();
    });
    ready.get_future().wait();
  }

  ~FakeNotificationService() {
    std::promise<void> done;
    thread_.invoke([this, &done] {
      for (auto* call : unanswered_) {
        g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.NoReply", "the service ends");
      }
      g_dbus_connection_unregister_object(connection_, registration_);
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
      done.set_value();
    });
    done.get_future().wait();
  }

  std::vector<Notification> notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
  }
  std::vector<std::uint32_t> closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  /// How many times a client asked for the capabilities.
  int capabilityQuestions() const {
    std::lock_guard lock(mutex_);
    return capabilityQuestions_;
  }
  /// Leaves every later call unanswered (until the service ends), as a hung service does.
  void stopAnswering() {
    std::lock_guard lock(mutex_);
    silent_ = true;
  }
  /// Answers every later `Notify` with this D-Bus error (none: answers again).
  void failNotify(std::optional<std::string> errorName) {
    std::lock_guard lock(mutex_);
    notifyError_ = std::move(errorName);
  }

  void emitActionInvoked(std::uint32_t id, const std::string& key) {
    emit("ActionInvoked", g_variant_new("(us)", id, key.c_str()));
  }
  /// Reasons: 1 expired, 2 dismissed by the user, 3 closed by a call, 4 undefined.
  void emitClosed(std::uint32_t id, std::uint32_t reason) {
    emit("NotificationClosed", g_variant_new("(uu)", id, reason));
  }

 private:
  static constexpr const char* kName = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterfaceXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

  void emit(const char* signal, GVariant* parameters) {
    std::promise<void> sent;
    thread_.invoke([this, signal, parameters, &sent] {
      g_dbus_connection_emit_signal(connection_, nullptr, kPath, kName, signal, parameters, nullptr);
      g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
      sent.set_value();
    });
    sent.get_future().wait();
  }

  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeNotificationService*>(data);
    std::lock_guard lock(self->mutex_);
    const std::string name = method;
    if (name == "GetCapabilities") ++self->capabilityQuestions_;
    if (self->silent_) {
      self->unanswered_.push_back(invocation);
      return;
    }
    if (name == "GetCapabilities") {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const auto& capability : self->capabilities_) g_variant_builder_add(&list, "s", capability.c_str());
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &list));
    } else if (name == "Notify") {
      if (self->notifyError_) {
        g_dbus_method_invocation_return_dbus_error(invocation, self->notifyError_->c_str(), "refused by the test");
        return;
      }
      self->notifications_.push_back(read(parameters, ++self->lastId_));
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", self->lastId_));
    } else if (name == "CloseNotification") {
      std::uint32_t id = 0;
      g_variant_get(parameters, "(u)", &id);
      self->closed_.push_back(id);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "test", "1", "1.2"));
    }
  }

  static Notification read(GVariant* parameters, std::uint32_t id) {
    Notification n;
    n.id = id;
    const gchar *appName, *icon, *summary, *body;
    GVariantIter* actions = nullptr;
    GVariantIter* hints = nullptr;
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &appName, &n.replacesId, &icon, &summary, &body, &actions, &hints,
                  &n.expireTimeout);
    n.appName = appName;
    n.icon = icon;
    n.summary = summary;
    n.body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) n.actions.push_back(action);
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        n.hints[key] = g_variant_get_string(value, nullptr);
      } else {
        gchar* printed = g_variant_print(value, FALSE);
        n.hints[key] = printed;
        g_free(printed);
      }
      g_variant_unref(value);
    }
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    return n;
  }

  const std::vector<std::string> capabilities_;
  mutable std::mutex mutex_;
  std::vector<Notification> notifications_;
  std::vector<std::uint32_t> closed_;
  std::optional<std::string> notifyError_;
  int capabilityQuestions_ = 0;
  bool silent_ = false;
  std::vector<GDBusMethodInvocation*> unanswered_;  // the service's thread only
  std::uint32_t lastId_ = 0;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  GlibContextThread thread_;  // last: ends first, while the rest is intact
};

}  // namespace wombat::desktop::test

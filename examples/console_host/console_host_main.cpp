// A small host program that runs the library end to end against the loopback stand-in of the
// messaging service: setup, authentication, a user property, an event, the unread count, a
// message from the user with the operator's reply, and logout. Each step is printed as it
// happens; a failure prints what went wrong and the program exits with status 1.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "examples/console_host/demo_conversation.h"
#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/notifications/notification_center.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/state/user_property.h"
#include "wombat/sdk/wombat.h"
#include "wombat/sdk/wombat_notification_service.h"

namespace {

using namespace std::chrono_literals;
using wombat::runloop::MainQueue;

constexpr auto kStepTimeout = 15s;
constexpr const char* kHostUserId = "console-host-user-1";

std::filesystem::path scratchPath;

/// Leaves at once: the library's objects live for the process and are not torn down.
[[noreturn]] void finish(int status) {
  std::fflush(stdout);
  std::error_code ignored;
  if (!scratchPath.empty()) std::filesystem::remove_all(scratchPath, ignored);
  std::_Exit(status);
}

[[noreturn]] void fail(const std::string& step, const std::string& why) {
  std::printf("  FAILED: %s: %s\n", step.c_str(), why.c_str());
  finish(1);
}

void step(int number, const std::string& text) {
  std::printf("[%d] %s\n", number, text.c_str());
  std::fflush(stdout);
}

void ok(const std::string& text) {
  std::printf("  ok: %s\n", text.c_str());
  std::fflush(stdout);
}

/// Runs the main queue until `done` or the step's time is up.
void waitFor(const std::string& what, const std::function<bool()>& done) {
  if (!MainQueue::shared().runUntil(done, kStepTimeout)) fail(what, "no answer within 15 s");
}

/// A scratch folder for the host's stored data, removed at exit.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wombat-console-host-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path = made;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace

int main() {
  using wombat::local_service::LocalService;
  ScratchFolder scratch;
  if (scratch.path.empty()) fail("start", "cannot make a temporary folder");
  scratchPath = scratch.path;
  wombat::storage::UserDefaults::setDirectory(scratch.path / "defaults");

  step(0, "starting the stand-in messaging service on 127.0.0.1");
  LocalService service;
  service.start();
  service.world().setOperatorAnswer("Hello from the support team!");
  ok("apiUrl " + service.baseUrl() + ", wssUrl " + service.socketUrl());

  wombat::bundle::TemporaryBundle hostBundle;
  hostBundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                            service.socketUrl() + "</string>");
  wombat::bundle::setMainBundleDirectory(hostBundle.directory());
  // The library reads its service addresses from its own bundle's settings: point it there too.
  ::setenv("WOMBAT_BUNDLE_DIR", hostBundle.directory().c_str(), 1);
  ok("host bundle " + hostBundle.directory().string());

  const auto startedAt = std::chrono::steady_clock::now();
  auto& sdk = wombat::Wombat::shared();
  auto& push = wombat::WombatNotificationService::shared();
  auto& app = wombat::SdkApp::shared();

  step(1, "setup with the API key");
  bool setupDone = false;
  std::optional<std::string> setupError;
  sdk.setup(
      service.config().apiKey, [&] { setupDone = true; },
      [&](const std::string& error) {
        setupError = error;
        setupDone = true;
      });
  waitFor("setup", [&] { return setupDone; });
  if (setupError) fail("setup", *setupError);
  const auto setupMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startedAt).count();
  ok("session for application " + app.networkSetting.value()->appId + ", anonymous user " +
     app.networkSetting.value()->userId + " (" + std::to_string(setupMs) + " ms)");

  step(2, std::string("authentication as \"") + kHostUserId + "\" with the user auth key");
  bool authDone = false;
  std::optional<std::string> authError;
  sdk.auth(
      kHostUserId, service.config().userAuthKey, [&] { authDone = true; },
      [&](const std::string& error) {
        authError = error;
        authDone = true;
      });
  waitFor("authentication", [&] { return authDone; });
  if (authError) fail("authentication", *authError);
  const auto identified = app.networkSetting.value();
  ok("identified user " + identified->userId);

  step(3, "a user property (name = Console Host)");
  using wombat::WombatUserProperty;
  service.clearRequests();
  sdk.setUserProperty({WombatUserProperty(WombatUserProperty::Property::name, "Console Host",
                                          WombatUserProperty::Operations::updateOrCreate)});
  waitFor("user property", [&] { return !service.requests("POST", "users/*/props").empty(); });
  ok("sent: " + service.requests("POST", "users/*/props").front().formValue("operations").value_or(""));

  step(4, "a tracked event (demo_started)");
  sdk.trackEvent("demo_started", R"({"source":"console_host"})");
  waitFor("event", [&] { return !service.requests("POST", "users/*/events").empty(); });
  ok("sent: " + service.requests("POST", "users/*/events").front().formValue("event").value_or(""));

  step(5, "the unread count");
  std::optional<int> unread;
  sdk.getUreadConversations([&](int count) { unread = count; });
  waitFor("unread count", [&] { return unread.has_value(); });
  ok("dialogs with unread messages: " + std::to_string(*unread));

  step(6, "a message from the user; the operator's reply as a local notification");
  auto center = wombat::notifications::NotificationCenter::current();
  auto conversation = console_host::sendUserMessage(identified, "Hi! I need help with my order.");
  waitFor("message", [&] { return conversation->finished(); });
  if (conversation->error()) fail("message", *conversation->error());
  ok("sent in dialog " + conversation->dialogId());
  if (!app.hasRealtime()) fail("operator reply", "the library has no real-time channel");
  {
    // The centre answers on its own thread; the answer is handed to the main queue.
    auto shown = std::make_shared<std::optional<std::string>>();
    auto poll = [center, shown] {
      center->getDeliveredNotifications([shown](std::vector<wombat::notifications::DeliveredNotification> delivered) {
        if (delivered.empty()) return;
        const auto& content = delivered.back().request.content;
        MainQueue::shared().post([shown, text = content.title + ": " + content.body] { *shown = text; });
      });
      return shown->has_value();
    };
    waitFor("operator reply", poll);
    ok("notification: " + **shown);
  }
  (void)push;

  step(7, "logout");
  service.clearRequests();
  sdk.logout();
  waitFor("logout", [&] {
    auto settings = app.networkSetting.value();
    return settings && !settings->token.empty() && !service.requests("POST", "connect").empty();
  });
  ok("a new anonymous session, user " + app.networkSetting.value()->userId);

  std::printf("demo finished: every step passed\n");
  service.stop();
  finish(0);
}

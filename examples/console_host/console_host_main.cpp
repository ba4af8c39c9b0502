// A small host program that runs the library end to end against the loopback stand-in of the
// messaging service, through the public header alone: setup, authentication, a user property, an
// event, the chat button and the unread count, an operator's message that raises the count, and
// logout. Each step is printed as it happens; a failure prints what went wrong and the program
// exits with status 1.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/public/wombat_sdk.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kStepTimeout = 15s;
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
  if (!wombat::WombatSdk::shared().runUntil(done, kStepTimeout)) fail(what, "no answer within 15 s");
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

/// Writes the library's bundle: its Info.plist names the service's addresses.
std::filesystem::path writeLibraryBundle(const std::filesystem::path& folder, const std::string& apiUrl,
                                         const std::string& wssUrl) {
  const auto bundle = folder / "WombatSDK.bundle";
  std::error_code error;
  std::filesystem::create_directories(bundle, error);
  std::ofstream plist(bundle / "Info.plist");
  plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>apiUrl</key><string>" << apiUrl << "</string>"
        << "<key>wssUrl</key><string>" << wssUrl << "</string></dict></plist>\n";
  if (!plist) fail("start", "cannot write the library's bundle");
  return bundle;
}

}  // namespace

int main() {
  using wombat::local_service::LocalService;
  ScratchFolder scratch;
  if (scratch.path.empty()) fail("start", "cannot make a temporary folder");
  scratchPath = scratch.path;

  step(0, "starting the stand-in messaging service on 127.0.0.1");
  LocalService service;
  service.start();
  ok("apiUrl " + service.baseUrl() + ", wssUrl " + service.socketUrl());

  const auto bundle = writeLibraryBundle(scratch.path, service.baseUrl(), service.socketUrl());
  wombat::WombatSdkPaths paths;
  paths.libraryBundle = bundle;
  paths.mainBundle = bundle;
  paths.dataDirectory = scratch.path / "defaults";
  wombat::WombatSdk::configure(paths);
  ok("library bundle " + bundle.string());

  const auto startedAt = std::chrono::steady_clock::now();
  auto& sdk = wombat::WombatSdk::shared();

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
  ok("an anonymous session (" + std::to_string(setupMs) + " ms)");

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
  const auto user = service.world().authenticate(kHostUserId);
  ok("identified user " + user.id);

  step(3, "a user property (name = Console Host)");
  service.clearRequests();
  sdk.setUserProperty({{"name", "Console Host", wombat::PropertyOperation::updateOrCreate}});
  waitFor("user property", [&] { return !service.requests("POST", "users/*/props").empty(); });
  ok("sent: " + service.requests("POST", "users/*/props").front().formValue("operations").value_or(""));

  step(4, "a tracked event (demo_started)");
  sdk.trackEvent("demo_started", R"({"source":"console_host"})");
  waitFor("event", [&] { return !service.requests("POST", "users/*/events").empty(); });
  ok("sent: " + service.requests("POST", "users/*/events").front().formValue("event").value_or(""));

  step(5, "the user's dialog, the chat button and the unread count");
  // The user wrote from another device: the dialog is on the service when the button loads them.
  const auto dialogId = service.world().startDialog(user.id, "Hi! I need help with my order.");
  // The button loads the dialogs, which the unread count is taken from.
  sdk.showButton(std::make_shared<wombat::HostView>());
  std::optional<int> unread;
  sdk.getUreadConversations([&](int count) { unread = count; });
  waitFor("unread count", [&] { return unread.has_value(); });
  ok("dialogs with unread messages: " + std::to_string(*unread));

  step(6, "the operator's answer raises the unread count");
  // The operator writes once the library's real-time channel is open, as a live operator would.
  waitFor("real-time channel", [&] { return service.openSocketCount() > 0; });
  service.world().addOperatorMessage(dialogId, "Hello from the support team!");
  waitFor("operator answer", [&] { return unread.value_or(0) > 0; });
  ok("dialogs with unread messages: " + std::to_string(*unread));

  step(7, "logout");
  service.clearRequests();
  sdk.logout();
  waitFor("logout", [&] { return !service.requests("POST", "connect").empty(); });
  ok("a new anonymous session");

  std::printf("demo finished: every step passed\n");
  service.stop();
  finish(0);
}

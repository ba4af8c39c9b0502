// A small host program that runs the library end to end. Its console steps use the public header
// alone: setup, authentication, a user property, an event, the chat button and the unread count,
// an operator's message that raises the count, and logout. Then it opens the chat itself on an X
// display (chat_steps.h). By default it talks to the loopback stand-in of the messaging service,
// started in-process; --api-url and --wss-url point it at another service instead (the steps that
// need the stand-in's own data, the chat among them, are then skipped). Each step is printed as it
// happens; a failure prints what went wrong and the program exits with status 1, a wrong command
// line with status 2.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "examples/console_host/chat_steps.h"
#include "examples/console_host/console_steps.h"
#include "examples/console_host/virtual_display.h"
#include "tools/local_service/local_service.h"
#include "wombat/public/wombat_sdk.h"

namespace {

using namespace std::chrono_literals;
using console_host::fail;
using console_host::ok;
using console_host::step;
using console_host::waitFor;

constexpr const char* kHostUserId = "console-host-user-1";

std::filesystem::path scratchPath;
volatile std::sig_atomic_t interrupted = 0;

/// Leaves at once, after removing the scratch folder and stopping the demo's own X server: the
/// library's objects live for the process and are not torn down, so no destructor may run after this.
[[noreturn]] void finish(int status) {
  std::fflush(stdout);
  // WebKit's processes write the pages' storage into the scratch folder until they end.
  console_host::VirtualDisplay::stopWebProcesses();
  std::error_code ignored;
  if (!scratchPath.empty()) std::filesystem::remove_all(scratchPath, ignored);
  console_host::VirtualDisplay::stop();
  std::_Exit(status);
}

/// What the command line chose; every member left empty takes the embedded stand-in's value.
struct Options {
  std::string apiUrl;
  std::string wssUrl;
  std::string apiKey;
  std::string userId = kHostUserId;
  std::string userAuthKey;
  std::string pictures;

  bool embedded() const { return apiUrl.empty(); }
};

void usage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s [options]\n"
               "Runs the library's main job step by step against a messaging service: by default a\n"
               "stand-in started in this process on 127.0.0.1, and then the chat on an X display (a\n"
               "private Xvfb when DISPLAY is unset).\n"
               "  --api-url URL          the service's API base (\"apiUrl\"); needs --wss-url, --api-key and\n"
               "                         --user-auth-key, and skips the steps that need the stand-in\n"
               "  --wss-url URL          the service's WebSocket base (\"wssUrl\")\n"
               "  --api-key K            the application's API key (default: the stand-in's)\n"
               "  --user-id ID           the user to identify (default: %s)\n"
               "  --user-auth-key U      the key of the user hash (default: the stand-in's)\n"
               "  --pictures DIR         where the pictures of the chat go (default: demo-pictures beside\n"
               "                         this program)\n"
               "  --help                 this text\n",
               program, kHostUserId);
}

/// Reads the command line; prints the usage and leaves (0 for --help, 2 for a mistake).
Options parseOptions(int argc, char** argv) {
  Options options;
  const auto wrong = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", argv[0], why.c_str());
    usage(stderr, argv[0]);
    std::exit(2);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      usage(stdout, argv[0]);
      std::exit(0);
    }
    std::string* target = option == "--api-url"         ? &options.apiUrl
                          : option == "--wss-url"       ? &options.wssUrl
                          : option == "--api-key"       ? &options.apiKey
                          : option == "--user-id"       ? &options.userId
                          : option == "--user-auth-key" ? &options.userAuthKey
                          : option == "--pictures"      ? &options.pictures
                                                        : nullptr;
    if (!target) wrong("unknown option " + option);
    if (i + 1 >= argc) wrong(option + " needs a value");
    *target = argv[++i];
    if (target->empty()) wrong(option + " needs a value");
  }
  if (options.apiUrl.empty() != options.wssUrl.empty()) wrong("--api-url and --wss-url go together");
  if (!options.embedded() && (options.apiKey.empty() || options.userAuthKey.empty())) {
    wrong("another service needs --api-key and --user-auth-key");
  }
  return options;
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

/// The folder of the running program.
std::filesystem::path programFolder() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path(error) : program.parent_path();
}

/// Writes the library's bundle: a copy of the library's own bundle beside the program (its images
/// and texts), when there is one, whose Info.plist also names the service's addresses. False when
/// there was no bundle to copy.
bool writeLibraryBundle(const std::filesystem::path& bundle, const std::string& apiUrl, const std::string& wssUrl,
                        const std::string& widgetUrl) {
  const auto shipped = programFolder() / "WombatSDK.bundle";
  std::error_code error;
  std::string shippedInfo;
  const bool copied = std::filesystem::is_directory(shipped, error);
  if (copied) {
    std::filesystem::copy(shipped, bundle, std::filesystem::copy_options::recursive, error);
    if (error) fail("start", "cannot copy " + shipped.string() + ": " + error.message());
    std::ifstream in(shipped / "Info.plist");
    shippedInfo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    std::filesystem::create_directories(bundle, error);
  }
  const std::string info = wombat::local_service::withHostSettings(shippedInfo, {apiUrl, wssUrl, widgetUrl});
  std::ofstream plist(bundle / "Info.plist", std::ios::trunc);
  plist << info;
  if (!plist) fail("start", "cannot write the library's bundle");
  return copied;
}

}  // namespace

namespace console_host {

void step(int number, const std::string& text) {
  std::printf("[%d] %s\n", number, text.c_str());
  std::fflush(stdout);
}

void ok(const std::string& text) {
  std::printf("  ok: %s\n", text.c_str());
  std::fflush(stdout);
}

void fail(const std::string& step, const std::string& why) {
  std::printf("  FAILED: %s: %s\n", step.c_str(), why.c_str());
  finish(1);
}

// Waits in slices, so that an interrupt ends the program (and removes the scratch folder) at once.
void waitFor(const std::string& what, const std::function<bool()>& done, std::chrono::milliseconds timeout,
             const std::function<std::string()>& missing) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto& sdk = wombat::WombatSdk::shared();
  while (!sdk.runUntil([&] { return interrupted || done(); }, 100ms)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::string why = "no answer within " + std::to_string(timeout.count() / 1000) + " s";
      if (missing) why += " (" + missing() + ")";
      fail(what, why);
    }
  }
  if (interrupted) fail(what, "interrupted");
}

}  // namespace console_host

int main(int argc, char** argv) {
  using wombat::local_service::LocalService;
  Options options = parseOptions(argc, argv);
  ScratchFolder scratch;
  if (scratch.path.empty()) fail("start", "cannot make a temporary folder");
  scratchPath = scratch.path;
  // Everything the library and WebKit keep under the user's data and cache folders (the app-group
  // suite, WebKit's cache) goes into the scratch folder too, so the demo leaves nothing in the
  // home folder. Set before any thread starts, as every later reader of the environment expects.
  ::setenv("XDG_DATA_HOME", (scratch.path / "xdg-data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (scratch.path / "xdg-cache").c_str(), 1);
  const auto onSignal = [](int) { interrupted = 1; };
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // Before any thread starts, as it may set the environment; a failure is told with the chat steps.
  std::optional<std::string> displayError;
  if (options.embedded()) displayError = console_host::VirtualDisplay::prepare(10s);

  // Present only when the demo runs against the in-process stand-in.
  std::optional<LocalService> service;
  if (options.embedded()) {
    step(0, "starting the stand-in messaging service on 127.0.0.1");
    service.emplace();
    service->start();
    options.apiUrl = service->baseUrl();
    options.wssUrl = service->socketUrl();
    if (options.apiKey.empty()) options.apiKey = service->config().apiKey;
    if (options.userAuthKey.empty()) options.userAuthKey = service->config().userAuthKey;
  } else {
    step(0, "using the messaging service at " + options.apiUrl);
  }
  ok("apiUrl " + options.apiUrl + ", wssUrl " + options.wssUrl);

  const auto bundle = scratch.path / "WombatSDK.bundle";
  const bool withResources =
      writeLibraryBundle(bundle, options.apiUrl, options.wssUrl, service ? service->widgetBaseUrl() : "");
  wombat::WombatSdkPaths paths;
  paths.libraryBundle = bundle;
  paths.mainBundle = bundle;
  paths.dataDirectory = scratch.path / "defaults";
  wombat::WombatSdk::configure(paths);
  ok("library bundle " + bundle.string() +
     (withResources ? "" : " (without the library's images and texts: no WombatSDK.bundle beside the program)"));

  const auto startedAt = std::chrono::steady_clock::now();
  auto& sdk = wombat::WombatSdk::shared();

  step(1, "setup with the API key");
  bool setupDone = false;
  std::optional<std::string> setupError;
  sdk.setup(
      options.apiKey, [&] { setupDone = true; },
      [&](const std::string& error) {
        setupError = error;
        setupDone = true;
      });
  waitFor("setup", [&] { return setupDone; });
  if (setupError) fail("setup", *setupError);
  const auto setupMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startedAt).count();
  ok("an anonymous session (" + std::to_string(setupMs) + " ms)");

  step(2, "authentication as \"" + options.userId + "\" with the user auth key");
  bool authDone = false;
  std::optional<std::string> authError;
  sdk.auth(
      options.userId, options.userAuthKey, [&] { authDone = true; },
      [&](const std::string& error) {
        authError = error;
        authDone = true;
      });
  waitFor("authentication", [&] { return authDone; });
  if (authError) fail("authentication", *authError);
  std::string userId = options.userId;
  if (service) userId = service->world().authenticate(options.userId).id;
  ok("identified user " + userId);

  // Against another service the program cannot see what arrived there: it gives the library a
  // moment to send and goes on.
  const auto sent = [&](const std::string& what, const char* method, const char* route, const char* field) {
    if (!service) {
      sdk.runFor(500ms);
      ok("handed to the library");
      return;
    }
    waitFor(what, [&] { return !service->requests(method, route).empty(); });
    ok("sent: " + service->requests(method, route).front().formValue(field).value_or(""));
  };

  step(3, "a user property (name = Console Host)");
  if (service) service->clearRequests();
  sdk.setUserProperty({{"name", "Console Host", wombat::PropertyOperation::updateOrCreate}});
  sent("user property", "POST", "users/*/props", "operations");

  step(4, "a tracked event (demo_started)");
  sdk.trackEvent("demo_started", R"({"source":"console_host"})");
  sent("event", "POST", "users/*/events", "event");

  step(5, "the user's dialog, the chat button and the unread count");
  // The user wrote from another device: the dialog is on the service when the button loads them.
  std::string dialogId;
  if (service) dialogId = service->world().startDialog(userId, "Hi! I need help with my order.");
  // The button loads the dialogs, which the unread count is taken from.
  sdk.showButton(std::make_shared<wombat::HostView>());
  std::optional<int> unread;
  sdk.getUreadConversations([&](int count) { unread = count; });
  waitFor("unread count", [&] { return unread.has_value(); });
  ok("dialogs with unread messages: " + std::to_string(*unread));

  step(6, "the operator's answer raises the unread count");
  if (service) {
    // Sent at once: the service keeps an answer for a user whose channel is not open yet and
    // hands it over when the channel opens.
    service->world().addOperatorMessage(dialogId, "Hello from the support team!");
    waitFor("operator answer", [&] { return unread.value_or(0) > 0; });
    ok("dialogs with unread messages: " + std::to_string(*unread));
  } else {
    ok("skipped: only the stand-in's operator answers on cue");
  }

  step(7, "logout");
  if (service) service->clearRequests();
  sdk.logout();
  if (service) {
    waitFor("logout", [&] { return !service->requests("POST", "connect").empty(); });
  } else {
    sdk.runFor(500ms);
  }
  ok("a new anonymous session");

  if (service) {
    if (displayError) {
      step(8, "opening the chat window");
      fail("chat window", *displayError);
    }
    std::filesystem::path pictures = options.pictures;
    if (pictures.empty()) pictures = programFolder() / "demo-pictures";
    pictures = std::filesystem::absolute(pictures);
    console_host::runChatSteps(*service, 8, pictures);
    std::printf("demo finished: every step passed; pictures of the chat in %s\n", pictures.c_str());
  } else {
    std::printf("demo finished: every step passed (the chat needs the stand-in's widget pages: not opened)\n");
  }
  if (service) service->stop();
  finish(0);
}

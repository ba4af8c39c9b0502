// Runs the stand-in of the messaging service on 127.0.0.1 until interrupted: prints where it
// listens and the settings a host needs (its addresses, and the Info.plist that names them), then
// one line per request it answers. With --load-user it also plays an operator who floods that
// user's chat, for load benchmarks of a client in another process.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "tools/local_service/host_settings.h"
#include "tools/local_service/local_service.h"
#include "tools/local_service/operator_load.h"

namespace {

// A handler may portably write little more than a volatile sig_atomic_t, so it only sets this flag
// and the shutdown work is left to main.
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

// The caller picks the stream: help that was asked for goes to stdout, while help after a bad
// command line goes to stderr and stays out of what a script reads.
void usage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s [options]\n"
               "A stand-in of the messaging service on 127.0.0.1 (HTTP JSON API and WebSocket on one port).\n"
               "  --port N               listen on port N (default: a free port)\n"
               "  --api-key K            the API key that setup must send (default: test-api-key)\n"
               "  --app-id A             the application's id (default: 7)\n"
               "  --user-auth-key U      the key of the user hash that auth checks (default: test-user-auth-key)\n"
               "  --operator-answer T    what the operator answers to every message; \"\" for no answer\n"
               "  --load-user ID         seed a chat dialog of host user ID; once the user's app asks for its\n"
               "                         messages (the chat is open on it), write operator messages into it at\n"
               "                         the load rate, each body \"load <n> <due> <written>\" (steady-clock\n"
               "                         microseconds);\n"
               "                         prints loadDialog\n"
               "  --load-rate N          messages a second of the load (default: 1000)\n"
               "  --load-seconds S       how long the load lasts (default: 60)\n"
               "  --write-bundle DIR     write DIR: a copy of the library's bundle (texts and images) whose\n"
               "                         Info.plist also names this service's addresses, for a host to use\n"
               "  --shipped-bundle DIR   the library's bundle to copy (default: WombatSDK.bundle beside this\n"
               "                         program; the installed package has it under share/wombat/)\n"
               "  --quiet                no request log\n"
               "  --help                 this text\n",
               program);
}

}  // namespace

// Exits with 0 after help or an interrupt, 2 for a bad command line, and 1 when the service cannot
// start or the bundle cannot be written.
int main(int argc, char** argv) {
  wombat::local_service::ServiceConfig config;
  std::string operatorAnswer = "Thanks for writing! An operator will be with you shortly.";
  bool quiet = false;
  std::string loadUser;
  double loadRate = 1000;
  double loadSeconds = 60;
  std::string bundleTarget;
  std::filesystem::path shippedBundle;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      usage(stdout, argv[0]);
      return 0;
    }
    if (option == "--quiet") {
      quiet = true;
      continue;
    }
    // The options without a value are dealt with above, so they may stand last. Anything else
    // takes the next argument, which also means that an unknown option in last place is reported
    // as needing a value.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: %s needs a value\n", argv[0], option.c_str());
      usage(stderr, argv[0]);
      return 2;
    }
    const std::string value = argv[++i];
    if (option == "--api-key") {
      config.apiKey = value;
    } else if (option == "--app-id") {
      config.appId = value;
    } else if (option == "--user-auth-key") {
      config.userAuthKey = value;
    } else if (option == "--operator-answer") {
      operatorAnswer = value;
    } else if (option == "--write-bundle") {
      bundleTarget = value;
    } else if (option == "--shipped-bundle") {
      shippedBundle = value;
    } else if (option == "--load-user") {
      loadUser = value;
    } else if (option == "--load-rate" || option == "--load-seconds") {
      char* end = nullptr;
      const double number = std::strtod(value.c_str(), &end);
      // strtod leaves end at the first character it did not use, so "12x" fails on the x. An empty
      // value leaves end on the terminator and needs its own test. Writing !(number > 0) instead
      // of number <= 0 also turns away "nan", for which every comparison is false.
      if (value.empty() || *end != '\0' || !(number > 0)) {
        std::fprintf(stderr, "%s: not a positive number: %s\n", argv[0], value.c_str());
        return 2;
      }
      (option == "--load-rate" ? loadRate : loadSeconds) = number;
    } else if (option == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      // Accepts 0 to 65535, so the cast below cannot lose bits: "65536" and "80x" are both
      // refused. A number too large for long is clamped by strtol and fails the same range test.
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "%s: not a port: %s\n", argv[0], value.c_str());
        return 2;
      }
      config.port = static_cast<uint16_t>(port);
    } else {
      std::fprintf(stderr, "%s: unknown option %s\n", argv[0], option.c_str());
      usage(stderr, argv[0]);
      return 2;
    }
  }
  // The load starts when the user's chat asks for the dialog's newest messages: the chat is open on
  // it and has emptied its list for them, so everything written from then on must reach the page.
  static std::atomic<wombat::local_service::OperatorLoad*> load{nullptr};
  // Has no lock of its own: it is written once, before the pointer is stored in load, and the log
  // callback reads it only after seeing that pointer.
  static std::string loadTrigger;
  config.requestLog = [quiet](const std::string& line) {
    // Comes before the quiet test, because --quiet must silence the log without keeping the load
    // from starting.
    if (auto* flood = load.load(); flood && line.find(loadTrigger) != std::string::npos) flood->start();
    if (quiet) return;
    // One lock for all calls keeps a line and its newline together when requests are logged from
    // several threads. The flush lets a reader at the other end of a pipe see each line at once.
    static std::mutex output;
    std::lock_guard lock(output);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  wombat::local_service::LocalService service(config);
  // The program plays an operator who answers every message; an empty text turns that off.
  if (!operatorAnswer.empty()) service.world().setOperatorAnswer(operatorAnswer);
  // Declared after service because it is built on the service's world: locals are destroyed in
  // reverse order, so an early return destroys the load first.
  std::unique_ptr<wombat::local_service::OperatorLoad> flood;
  if (!loadUser.empty()) {
    // A load's messages would otherwise all stay in the record of requests and frames.
    service.setRecording(false);
    // The dialog is given to the id that the world returns for this host user, not to the text
    // from the command line. All of this happens before start(), so the dialog and its trigger are
    // in place when the first request comes.
    const auto user = service.world().authenticate(loadUser);
    const std::string dialogId = service.world().addDialog(user.id, "Hello! The load begins.", true, "popup_chat");
    flood = std::make_unique<wombat::local_service::OperatorLoad>(service.world(), dialogId, loadRate,
                                                                  std::chrono::duration<double>(loadSeconds));
    // Matched as a part of the log line, so a query after the path does not matter. For a dialog
    // with id 12 it is "GET /v1/conversations/12/parts".
    loadTrigger = "GET /v1/conversations/" + dialogId + "/parts";
    // Stored last: a callback that sees the pointer also sees the finished trigger text.
    load = flood.get();
  }
  try {
    // The settings are read after this call, since without --port the port is not known before the
    // service listens. A failure to start arrives as an exception and becomes one line on stderr.
    service.start();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  // One "name value" line each (scripts read them), then the bundle's Info.plist to copy as it is.
  const auto settings = service.hostSettings();
  std::printf("apiUrl %s\n", settings.apiUrl.c_str());
  std::printf("wssUrl %s\n", settings.wssUrl.c_str());
  std::printf("widgetUrl %s\n", settings.widgetUrl.c_str());
  std::printf("apiKey %s\n", config.apiKey.c_str());
  std::printf("userAuthKey %s\n", config.userAuthKey.c_str());
  if (flood) std::printf("loadDialog %s\n", flood->dialogId().c_str());
  if (!bundleTarget.empty()) {
    if (shippedBundle.empty()) {
      std::error_code error;
      // On Linux this link names the running program, so /opt/demo/service gives
      // /opt/demo/WombatSDK.bundle. If the link cannot be read, the error code keeps it from
      // throwing and the path is the bare bundle name, relative to the working directory.
      shippedBundle = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "WombatSDK.bundle";
    }
    // A result that holds something is the failure's text; an empty one means that the bundle was
    // written. The service already runs here, so it is stopped before leaving.
    if (auto failure = wombat::local_service::writeHostBundle(shippedBundle, bundleTarget, settings)) {
      std::fprintf(stderr, "%s: %s\n", argv[0], failure->c_str());
      service.stop();
      return 1;
    }
    std::printf("bundle %s\n", bundleTarget.c_str());
  }
  std::printf("\nWombatSDK.bundle/Info.plist for a host of this service (setup's API key: %s):\n%s\n",
              config.apiKey.c_str(), wombat::local_service::infoPlist(settings).c_str());
  // stdout is usually block-buffered when it goes to a pipe or file, so without this a waiting
  // script would not see the settings while the program sleeps below.
  std::fflush(stdout);
  // Until here both signals keep their default action and end the program at once. From here on
  // they set the flag and wake pause(), so the steps after the loop run.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!stopRequested) pause();
  // Clearing the pointer first keeps later log lines from starting the load. The load itself is
  // destroyed after stop(), because a callback that had already read the pointer may still be
  // using it.
  load = nullptr;
  service.stop();
  flood.reset();
  return 0;
}

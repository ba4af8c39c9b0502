// Plays one host program on the user's data folders: stores or checks the signed-in user, or
// records or checks a handled notification id in an app group's suite. The data home is the
// environment's XDG_DATA_HOME; the exit status is 0 when the command did what it says.
// Usage: host_data_helper_main <host bundle folder, or - for the program's own folder> <command>
//   save-user <id> <token> | expect-user <id> <token> | expect-no-user
//   group-add <group> <id> | group-expect <group> <id>
//   setup-fails <folder to run in> <user id to run as, or -> : sets up, writes the text its error
//     handler hears on standard output, then tries to store a user; 0 when setup failed.
//   setup-and-download <folder to run in> <user id to run as, or -> <api key> <file url> : sets up,
//     then downloads the file, and writes what each reported on standard output, one line each:
//     "setup: ok" or "setup: <reason>", "stored: yes|no", "download: done <file>" or
//     "download: error <text>"; 0 when both ended.
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "wombat/public/wombat_sdk.h"
#include "wombat/sdk/push_notification_observer.h"
#include "wombat/state/user_repository.h"
#include "wombat/webscreens/downloads/download_service.h"

namespace {

// Moves to `folder` and, unless `uid` is "-", becomes that user (and group of the same number).
bool runAs(const std::string& folder, const std::string& uid) {
  if (::chdir(folder.c_str()) != 0) return false;
  if (uid == "-") return true;
  const auto id = static_cast<uid_t>(std::stoul(uid));
  if (::setgid(id) != 0 || ::setuid(id) != 0) return false;
  // A change of user makes the process undumpable, which keeps the leak check at exit from
  // inspecting it.
  ::prctl(PR_SET_DUMPABLE, 1);
  return true;
}

int setupAndDownload(const std::string& apiKey, const std::string& url) {
  using State = wombat::DownloadService::State;
  auto& sdk = wombat::WombatSdk::shared();
  std::optional<std::string> failure;
  bool succeeded = false;
  sdk.setup(
      apiKey, [&] { succeeded = true; }, [&](const std::string& reason) { failure = reason; });
  const bool setupEnded = sdk.runUntil([&] { return succeeded || failure.has_value(); }, std::chrono::seconds(10));
  std::cout << "setup: " << (succeeded ? "ok" : failure.value_or("no answer")) << std::endl;
  std::cout << "stored: " << (wombat::UserRepository().load() ? "yes" : "no") << std::endl;
  auto& downloads = wombat::DownloadService::shared();
  downloads.startDownload(url);
  auto state = downloads.fileStateCell(url);
  const auto ended = [&] {
    return state.value().kind == State::Kind::done || state.value().kind == State::Kind::error;
  };
  const bool downloadEnded = sdk.runUntil(ended, std::chrono::seconds(10));
  const State last = state.value();
  if (last.kind == State::Kind::done) {
    std::cout << "download: done " << last.file.string() << std::endl;
  } else {
    std::cout << "download: error " << last.message << std::endl;
  }
  return setupEnded && downloadEnded ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::vector<std::string> args(argv + 1, argv + argc);
  wombat::WombatSdkPaths paths;
  if (args[0] != "-") paths.mainBundle = args[0];
  wombat::WombatSdk::configure(paths);
  const std::string& command = args[1];
  if (command == "save-user" && args.size() == 4) {
    wombat::User user;
    user.id = args[2];
    user.token = args[3];
    wombat::UserRepository().save(user);
    return 0;
  }
  if (command == "expect-user" && args.size() == 4) {
    const auto stored = wombat::UserRepository().load();
    return stored && stored->id == args[2] && stored->token == args[3] ? 0 : 3;
  }
  if (command == "expect-no-user" && args.size() == 2) return wombat::UserRepository().load() ? 3 : 0;
  if (command == "setup-fails" && args.size() == 4) {
    if (!runAs(args[2], args[3])) return 4;
    std::optional<std::string> failure;
    bool succeeded = false;
    auto& sdk = wombat::WombatSdk::shared();
    sdk.setup(
        "key", [&] { succeeded = true; }, [&](const std::string& reason) { failure = reason; });
    sdk.runUntil([&] { return succeeded || failure.has_value(); }, std::chrono::seconds(10));
    std::cout << failure.value_or("") << std::endl;
    wombat::User user;
    user.id = "u-after";
    user.token = "t-after";
    wombat::UserRepository().save(user);
    return failure ? 0 : 3;
  }
  if (command == "setup-and-download" && args.size() == 6) {
    if (!runAs(args[2], args[3])) return 4;
    return setupAndDownload(args[4], args[5]);
  }
  if (command == "group-add" && args.size() == 4) {
    wombat::PushNotificationObserver().add(args[3], args[2]);
    return 0;
  }
  if (command == "group-expect" && args.size() == 4) {
    return wombat::PushNotificationObserver().notFound(args[3], false, args[2]) ? 3 : 0;
  }
  return 2;
}

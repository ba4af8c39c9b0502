// Plays one host program on the user's data folders: stores or checks the signed-in user, or
// records or checks a handled notification id in an app group's suite. The data home is the
// environment's XDG_DATA_HOME; the exit status is 0 when the command did what it says.
// Usage: host_data_helper_main <host bundle folder, or - for the program's own folder> <command>
//   save-user <id> <token> | expect-user <id> <token> | expect-no-user
//   group-add <group> <id> | group-expect <group> <id>
//   setup-fails <folder to run in> <user id to run as, or -> : sets up, writes the text its error
//     handler hears on standard output, then tries to store a user; 0 when setup failed.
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
    if (::chdir(args[2].c_str()) != 0) return 4;
    if (args[3] != "-") {
      const auto uid = static_cast<uid_t>(std::stoul(args[3]));
      if (::setgid(uid) != 0 || ::setuid(uid) != 0) return 4;
      // A change of user makes the process undumpable, which keeps the leak check at exit from
      // inspecting it.
      ::prctl(PR_SET_DUMPABLE, 1);
    }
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
  if (command == "group-add" && args.size() == 4) {
    wombat::PushNotificationObserver().add(args[3], args[2]);
    return 0;
  }
  if (command == "group-expect" && args.size() == 4) {
    return wombat::PushNotificationObserver().notFound(args[3], false, args[2]) ? 3 : 0;
  }
  return 2;
}

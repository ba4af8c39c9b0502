#pragma once

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace wombat::test_support {

/// The test's environment with the `NAME=value` entries of `overrides` on top.
inline std::vector<std::string> helperEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries = overrides;
  for (char** inherited = environ; *inherited; ++inherited) {
    const std::string entry = *inherited;
    const std::string prefix = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& override : overrides) replaced |= override.compare(0, prefix.size(), prefix) == 0;
    if (!replaced) entries.push_back(entry);
  }
  return entries;
}

/// Starts a helper program (`args[0]` is its path) with the test's environment and the
/// `NAME=value` entries of `environment` on top, and with `actions` applied to its descriptors
/// (none: the test's own); its process id, or -1 when it could not be started. Tests use it to
/// play a second process on one store.
inline int spawnHelper(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                       const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> entries = helperEnvironment(environment);
  std::vector<char*> envp;
  for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

/// Waits for a helper started by `spawnHelper`; true when it exited with status 0.
inline bool helperSucceeded(int pid) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// What a helper run with `runHelperCapturing` wrote, and whether it exited with status 0.
struct CapturedRun {
  bool succeeded = false;
  std::string standardOutput;
  std::string standardError;
};

/// Runs a helper as `spawnHelper` does, with its standard output and error read into text.
inline CapturedRun runHelperCapturing(const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment = {}) {
  CapturedRun run;
  int out[2];
  int err[2];
  if (::pipe(out) != 0) return run;
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  ::posix_spawn_file_actions_addclose(&actions, out[0]);
  ::posix_spawn_file_actions_addclose(&actions, err[0]);
  const int pid = spawnHelper(args, environment, &actions);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // Read both at once, so that a helper that fills one pipe never waits on us.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&run.standardOutput, &run.standardError};
  int open = 2;
  while (pid > 0 && open > 0 && ::poll(fds, 2, -1) >= 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  run.succeeded = helperSucceeded(pid);
  return run;
}

}  // namespace wombat::test_support

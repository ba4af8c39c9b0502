#pragma once

// The child processes a program started itself, found in /proc, and their ending: what a demo
// host or a benchmark does before it removes a scratch folder that WebKit's web and network
// processes (children of the program) still write into.

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace wombat::tools {

/// The live processes this program started, but `except`.
inline std::vector<pid_t> childProcesses(pid_t except = -1) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return children;
  const pid_t self = ::getpid();
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == except) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The fields after the parenthesised command name: state, then the parent's id.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == self && state != 'Z') {
      children.push_back(static_cast<pid_t>(pid));
    }
  }
  ::closedir(proc);
  return children;
}

/// Ends this program's child processes but `spared`, waiting up to 2 s for them before it kills
/// them.
inline void stopChildren(pid_t spared = -1) {
  auto children = childProcesses(spared);
  if (children.empty()) return;
  for (pid_t child : children) ::kill(child, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!(children = childProcesses(spared)).empty() && std::chrono::steady_clock::now() < deadline) {
    for (pid_t child : children) ::waitpid(child, nullptr, WNOHANG);
    ::usleep(10'000);
  }
  for (pid_t child : children) ::kill(child, SIGKILL);
  for (pid_t child : children) ::waitpid(child, nullptr, WNOHANG);
}

}  // namespace wombat::tools

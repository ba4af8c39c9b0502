/*
 * Settles which X display the chat is drawn on: the one named in the environment, or that of an
 * Xvfb forked here, which reports its number through a pipe. The server's process id and the
 * display name are shared by the whole class without a lock. A positive id means there is a server
 * of our own to stop; a borrowed display leaves it at -1, so stop() does not touch it.
 */
#include "examples/console_host/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tools/process/child_processes.h"

namespace console_host {
namespace {

pid_t serverPid = -1;
std::string displayName;

// Waits up to `limit` for the server to end; true when it has.
bool reaped(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    // ECHILD means there is no such child left to wait for, which counts as ended.
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(10'000);
  }
}

}  // namespace

std::optional<std::string> VirtualDisplay::prepare(std::chrono::milliseconds timeout) {
  // An empty DISPLAY counts as unset. With a given display, a GDK_BACKEND that is already set is
  // kept.
  if (const char* given = std::getenv("DISPLAY"); given && *given) {
    displayName = given;
    ::setenv("GDK_BACKEND", "x11", 0);
    return std::nullopt;
  }

  // Xvfb writes its display number into the pipe once it accepts clients.
  int fds[2];
  // Close-on-exec keeps both ends out of executed programs; Xvfb gets just the duplicate made in
  // the child.
  if (::pipe2(fds, O_CLOEXEC) != 0) return "cannot make a pipe for Xvfb";
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "cannot start Xvfb";
  }
  if (child == 0) {
    // Only async-signal-safe calls here. The server goes when the demo goes, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would come, so a changed parent
    // ends the child here.
    if (::getppid() != parent) ::_exit(1);
    const int displayFd = ::dup(fds[1]);  // a copy without close-on-exec
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
    }
    char fdText[16];
    int length = 0;
    // Writes the descriptor's digits by hand, lowest first, and the next loop reverses them: 12 is
    // stored as "21" and becomes "12". The length test lets 0 still give one digit.
    for (int n = displayFd; length == 0 || n > 0; n /= 10) fdText[length++] = static_cast<char>('0' + n % 10);
    for (int i = 0; i < length / 2; ++i) std::swap(fdText[i], fdText[length - 1 - i]);
    fdText[length] = '\0';
    char* const argv[] = {const_cast<char*>("Xvfb"),
                          const_cast<char*>("-displayfd"),
                          fdText,
                          const_cast<char*>("-screen"),
                          const_cast<char*>("0"),
                          const_cast<char*>("1280x1024x24"),
                          const_cast<char*>("-nolisten"),
                          const_cast<char*>("tcp"),
                          const_cast<char*>("-noreset"),
                          nullptr};
    ::execvp("Xvfb", argv);
    ::_exit(127);
  }
  ::close(fds[1]);
  serverPid = child;

  std::string number;
  // One fixed deadline for the whole wait, so interrupted calls and partial reads do not extend
  // it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<std::string> failure;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      failure = "Xvfb gave no display within " + std::to_string(timeout.count() / 1000) + " s";
      break;
    }
    pollfd readable{fds[0], POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // With the parent's write end closed, end of file means that no process holds the pipe open
    // for writing any more.
    if (got <= 0) {
      int status = 0;
      const bool ended = ::waitpid(child, &status, 0) == child;
      // The child has been waited for, so its id may be reused and must not be signalled by
      // stop().
      serverPid = -1;
      // 127 is the status the child exits with when execvp fails.
      failure = ended && WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is missing (apt-get install xvfb)"
                                                                         : "Xvfb ended before it gave a display";
      break;
    }
    number.append(buffer, static_cast<std::size_t>(got));
    // The number may come in pieces, so it is complete only at the newline: "9" and then "9\n"
    // give ":99".
    if (number.find('\n') != std::string::npos) break;
  }
  ::close(fds[0]);
  if (failure) {
    // Ends a server that was too slow; after an early end the id is already -1 and this returns at
    // once.
    stop();
    return failure;
  }
  number.erase(number.find('\n'));
  displayName = ":" + number;
  ::setenv("DISPLAY", displayName.c_str(), 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  return std::nullopt;
}

std::string VirtualDisplay::name() { return displayName; }

bool VirtualDisplay::ownServer() { return serverPid > 0; }

void VirtualDisplay::stopWebProcesses() { wombat::tools::stopChildren(serverPid); }

void VirtualDisplay::stop() {
  if (serverPid <= 0) return;
  const pid_t pid = serverPid;
  // Cleared first, so that a repeated call finds nothing to stop.
  serverPid = -1;
  // WebKit's processes end while their display still exists: once the X server is gone they would
  // print that they cannot open it, after the demo itself has ended.
  wombat::tools::stopChildren(pid);
  ::kill(pid, SIGTERM);
  if (!reaped(pid, std::chrono::seconds(2))) {
    ::kill(pid, SIGKILL);
    // Waits again after the kill so that the ended server does not stay behind as a zombie.
    reaped(pid, std::chrono::seconds(2));
  }
}

}  // namespace console_host

#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace wombat::desktop::test {

/// Runs GLib's default loop, and the library's main queue inside it, until `done` holds (true) or
/// `timeout` of real time has passed (false): how the display's tests wait for GTK and WebKit.
inline bool pumpGLibUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

/// Runs GLib's default loop for `time` of real time.
inline void pumpGLibFor(std::chrono::steady_clock::duration time) {
  const auto until = std::chrono::steady_clock::now() + time;
  pumpGLibUntil([&] { return std::chrono::steady_clock::now() >= until; }, time);
}

}  // namespace wombat::desktop::test

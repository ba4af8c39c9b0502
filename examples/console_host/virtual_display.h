#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace console_host {

/// The X display the chat's WebKitGTK pages are drawn on. A host with a display (DISPLAY set)
/// keeps it; otherwise the demo starts a private Xvfb on a free display number, as the test
/// script scripts/run-with-xvfb.sh does, and stops it when the program ends. Xvfb dies with the
/// program even when it crashes.
class VirtualDisplay {
 public:
  /// The display to use: DISPLAY as given, else a new Xvfb's. Must run before any other thread
  /// starts, as it sets the environment: DISPLAY and GDK_BACKEND=x11 and, for its own Xvfb only,
  /// WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 (WebKit's web-process sandbox cannot start as root
  /// in a container; the host program decides that, never the library). On failure, why.
  static std::optional<std::string> prepare(std::chrono::milliseconds timeout);
  /// The display's name (":99"); empty before `prepare` succeeded.
  static std::string name();
  /// Whether the display is the demo's own Xvfb.
  static bool ownServer();
  /// Ends the processes the program started besides its Xvfb (WebKit's web and network processes),
  /// so that none of them writes into a folder the program is about to remove. Safe to call twice.
  static void stopWebProcesses();
  /// Stops the Xvfb the demo started, if any, after the processes the program started (WebKit's) have
  /// ended. Safe to call more than once.
  static void stop();
};

}  // namespace console_host

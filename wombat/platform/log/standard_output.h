#pragma once

#include <functional>
#include <string_view>

namespace wombat::log {

/// The library's console diagnostics (traces of streams, debugging lines). The process's standard
/// output belongs to the host, so the lines go to the library's log at debug level (subsystem
/// "Wombat", category "Diagnostics"). Tests can redirect the lines.
class StandardOutput {
 public:
  using Writer = std::function<void(std::string_view line)>;

  /// Writes `line` as one log entry (lines from different threads do not interleave).
  static void writeLine(std::string_view line);
  /// Sends the lines to `writer` instead; an empty writer restores the log. Returns the previous
  /// writer (empty for the log).
  static Writer install(Writer writer);
};

}  // namespace wombat::log

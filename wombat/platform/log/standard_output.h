#pragma once

#include <functional>
#include <string_view>

namespace wombat::log {

/// The library's diagnostic lines on standard output. Tests can redirect the lines.
class StandardOutput {
 public:
  using Writer = std::function<void(std::string_view line)>;

  /// Writes `line` and a line break, whole (lines from different threads do not interleave).
  static void writeLine(std::string_view line);
  /// Sends the lines to `writer` instead; an empty writer restores standard output. Returns the
  /// previous writer (empty for standard output).
  static Writer install(Writer writer);
};

}  // namespace wombat::log

#pragma once

#include <string>

namespace wombat {

/// Writes the library's diagnostic lines to the system log at debug level, under the host
/// application's "Bundle identifier" (or "Wombat") as subsystem and a category the caller picks.
class SystemConsole {
 public:
  /// The process-wide writer.
  static SystemConsole& shared();

  SystemConsole() = default;
  virtual ~SystemConsole() = default;

  /// Writes `text` as one debug entry, shown in full.
  virtual void write(const std::string& text, const std::string& category);
  /// Writes one entry of the text between two separators of twenty hyphens, without blanks or
  /// line breaks.
  virtual void writeSeparator(const std::string& text, const std::string& category);

  /// The subsystem of every entry, read afresh: the application's "Bundle identifier", else "Wombat".
  static std::string subsystem();
};

}  // namespace wombat

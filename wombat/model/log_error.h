#pragma once

#include <chrono>
#include <exception>
#include <string>
#include <string_view>

namespace wombat {

/// An error that carries a text stamped with the time and the place in the source where it was
/// made: "<time> <file>.<function> line:<line> - <message>".
class LogError : public std::exception {
 public:
  /// Stamps `message` with the current time, the file name of `file` up to its first point, the
  /// function signature up to its first "(", and `line`.
  LogError(std::string_view message, std::string_view file, std::string_view function, long long line);

  /// The stamped text (the error's one case, `message`).
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  /// The stamped text for a given time, in the local time zone.
  static std::string format(std::chrono::system_clock::time_point time, std::string_view message, std::string_view file,
                            std::string_view function, long long line);

 private:
  std::string message_;
};

}  // namespace wombat

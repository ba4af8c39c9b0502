/*
 * Builds the text of an error from a timestamp, a shortened file name, a shortened function
 * signature, a line number and the message. The constructor takes the current time and passes it
 * to format, which takes the time as a parameter so that a fixed one can be used.
 */
#include "wombat/model/log_error.h"

#include <cstdio>
#include <ctime>

namespace wombat {
namespace {

// "yyyy-MM-dd HH:mm:ss.SSS" in the local time zone.
std::string formatTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  auto since = time.time_since_epoch();
  // Rounding down keeps the milliseconds within 0 to 999 before the epoch too: -1 ms gives second
  // -1 and 999 ms.
  auto secs = floor<seconds>(since);
  auto millis = duration_cast<milliseconds>(since - secs).count();
  std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long long>(millis));
  return buffer;
}

}  // namespace

LogError::LogError(std::string_view message, std::string_view file, std::string_view function, long long line)
    : message_(format(std::chrono::system_clock::now(), message, file, function, line)) {}

std::string LogError::format(std::chrono::system_clock::time_point time, std::string_view message,
                             std::string_view file, std::string_view function, long long line) {
  // Without a slash the whole path is the name. "/src/Sdk/Wombat.swift" gives "Wombat.swift", and
  // the cut at the first point below leaves "Wombat".
  auto name = file.substr(file.rfind('/') == std::string_view::npos ? 0 : file.rfind('/') + 1);
  name = name.substr(0, name.find('.'));
  auto signature = function.substr(0, function.find('('));
  std::string text = formatTime(time);
  text += ' ';
  text += name;
  text += '.';
  text += signature;
  text += " line:";
  text += std::to_string(line);
  text += " - ";
  text += message;
  return text;
}

}  // namespace wombat

#include "wombat/platform/rx/debug.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace wombat::rx::detail {

std::string traceTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // Room for every field at its widest (an int prints as up to 11 characters), not only for
  // today's dates.
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return text;
}

void traceLine(const std::string& label, const std::string& what) {
  log::StandardOutput::writeLine(traceTimestamp() + ": " + label + " -> " + what);
}

}  // namespace wombat::rx::detail

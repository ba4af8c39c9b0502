// Writes one log entry and one console diagnostic through the library's default log, as a host
// process would, then exits.
// Usage: log_helper_main
#include "wombat/platform/log/standard_output.h"
#include "wombat/platform/log/system_log.h"

int main() {
  using namespace wombat::log;
  SystemLog::write("com.example.host", "Setup", Level::notice, "Setup waits for the network");
  StandardOutput::writeLine("a diagnostic line");
  return 0;
}

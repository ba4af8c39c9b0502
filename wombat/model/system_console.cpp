#include "wombat/model/system_console.h"

#include "wombat/model/info_plist.h"

#include <syslog.h>

namespace wombat {
namespace {

constexpr const char* kSeparator = "--------------------";

}  // namespace

SystemConsole& SystemConsole::shared() {
  static SystemConsole* instance = new SystemConsole(
      [](const std::string& subsystem, const std::string& category, const std::string& text) {
        // A new handle per entry: the subsystem can change between entries.
        const std::string ident = subsystem + "[" + category + "]";
        openlog(ident.c_str(), LOG_PID, LOG_USER);
        syslog(LOG_DEBUG, "%s", text.c_str());
        closelog();
      });
  return *instance;
}

SystemConsole::SystemConsole(Writer writer) : writer_(std::move(writer)) {}

std::string SystemConsole::subsystem() {
  return InfoPlist::shared().getValue(InfoPlist::Keys::bundleIdentifier, AppType::app).value_or("Wombat");
}

void SystemConsole::write(const std::string& text, const std::string& category) {
  if (writer_) writer_(subsystem(), category, text);
}

void SystemConsole::writeSeparator(const std::string& text, const std::string& category) {
  write(kSeparator + text + kSeparator, category);
}

}  // namespace wombat

/*
 * Sends diagnostic text to SystemLog as debug entries, looking up the subsystem on each write;
 * writeSeparator goes through the virtual write, so a subclass overriding write receives the
 * framed lines too.
 */
#include "wombat/model/system_console.h"

#include "wombat/model/info_plist.h"
#include "wombat/platform/log/system_log.h"

namespace wombat {
namespace {

constexpr const char* kSeparator = "--------------------";

}  // namespace

SystemConsole& SystemConsole::shared() {
  // Never deleted, so destructors of static objects can still log at exit.
  static SystemConsole* instance = new SystemConsole();
  return *instance;
}

std::string SystemConsole::subsystem() {
  return InfoPlist::shared().getValue(InfoPlist::Keys::bundleIdentifier, AppType::app).value_or("Wombat");
}

void SystemConsole::write(const std::string& text, const std::string& category) {
  log::SystemLog::write(subsystem(), category, log::Level::debug, text);
}

void SystemConsole::writeSeparator(const std::string& text, const std::string& category) {
  write(kSeparator + text + kSeparator, category);
}

}  // namespace wombat

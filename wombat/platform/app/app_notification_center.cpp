/*
 * Keeps one event stream per notification name, created on first use by post or observe, so both
 * sides meet whichever comes first.
 */
#include "wombat/platform/app/app_notification_center.h"

namespace wombat::app {

AppNotificationCenter& AppNotificationCenter::shared() {
  static AppNotificationCenter* center = new AppNotificationCenter();  // lives for the process
  return *center;
}

rx::EventStream<rx::Unit> AppNotificationCenter::streamFor(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto it = streams_.find(name);
  if (it == streams_.end()) it = streams_.emplace(std::string(name), rx::EventStream<rx::Unit>()).first;
  return it->second;
}

// streamFor has released mutex_ before delivery starts, so an observer may call back into the
// centre.
void AppNotificationCenter::post(std::string_view name) { streamFor(name).accept(rx::Unit{}); }

rx::Observable<rx::Unit> AppNotificationCenter::observe(std::string_view name) {
  return streamFor(name).asObservable();
}

}  // namespace wombat::app

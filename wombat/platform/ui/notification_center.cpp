/*
 * Keeps one event stream per notification name, made the first time the name is posted or
 * observed, so either side may come first.
 */
#include "wombat/platform/ui/notification_center.h"

#include "wombat/platform/runloop/main_thread.h"

namespace wombat::ui {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

rx::EventStream<Notification> NotificationCenter::streamFor(std::string_view name) {
  auto it = streams_.find(name);
  // The lookup works on the view itself; a string is built just for a new name.
  if (it == streams_.end()) it = streams_.emplace(std::string(name), rx::EventStream<Notification>()).first;
  return it->second;
}

void NotificationCenter::post(const Notification& notification) {
  WOMBAT_ASSERT_MAIN();
  streamFor(notification.name).accept(notification);
}

rx::Observable<Notification> NotificationCenter::observe(std::string_view name) {
  WOMBAT_ASSERT_MAIN();
  return streamFor(name).asObservable();
}

}  // namespace wombat::ui

// Records handled notification ids in an app-group suite as the host's notification extension
// does, from a second process.
// Usage: handled_ids_helper_main <data home> <suite> <prefix> <count>
#include <cstdlib>
#include <string>

#include "wombat/platform/storage/user_defaults.h"
#include "wombat/sdk/push_notification_observer.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  wombat::storage::UserDefaults::setDataHome(argv[1]);
  const std::string suite = argv[2];
  const std::string prefix = argv[3];
  const int count = std::atoi(argv[4]);
  wombat::PushNotificationObserver observer;
  for (int i = 0; i < count; ++i) {
    const std::string id = prefix + std::to_string(i);
    observer.add(id, suite);
    if (observer.notFound(id, false, suite)) return 3;
  }
  return 0;
}

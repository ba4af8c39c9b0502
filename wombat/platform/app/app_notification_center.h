#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/unit.h"

namespace wombat::app {

/// Posted when the application is about to stop being active (going to the background, a system
/// alert, the app switcher).
inline constexpr std::string_view applicationWillResignActive = "UIApplicationWillResignActiveNotification";
/// Posted when the application became active again.
inline constexpr std::string_view applicationDidBecomeActive = "UIApplicationDidBecomeActiveNotification";

/// The process's notification centre for application-state notifications: the host posts them by
/// name, the library observes them as streams. Delivery is synchronous on the posting thread, to
/// the observers of that name in the order they subscribed.
class AppNotificationCenter {
 public:
  AppNotificationCenter() = default;
  AppNotificationCenter(const AppNotificationCenter&) = delete;
  AppNotificationCenter& operator=(const AppNotificationCenter&) = delete;

  /// The process-wide centre (the default centre of the application).
  static AppNotificationCenter& shared();

  /// Hands an empty value to every observer of `name`.
  void post(std::string_view name);
  /// The notifications named `name` from now on; never completes.
  rx::Observable<rx::Unit> observe(std::string_view name);

 private:
  rx::EventStream<rx::Unit> streamFor(std::string_view name);

  std::mutex mutex_;
  std::map<std::string, rx::EventStream<rx::Unit>, std::less<>> streams_;
};

}  // namespace wombat::app

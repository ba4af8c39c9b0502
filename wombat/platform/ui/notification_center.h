#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

/// A value in a view-layer notification's user information.
using NotificationValue = std::variant<Rect, double, bool, std::string>;

/// A notification of the view layer: a name and its user information.
struct Notification {
  std::string name;
  std::map<std::string, NotificationValue, std::less<>> userInfo;

  /// The rectangle under `key`, or null when absent or not a rectangle.
  const Rect* rect(std::string_view key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::get_if<Rect>(&it->second);
  }
  /// The number under `key`, or null when absent or not a number.
  const double* number(std::string_view key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::get_if<double>(&it->second);
  }
};

/// The view layer's default notification centre (keyboard and device notifications, and those
/// that views post): delivery is synchronous, on the posting (main) thread, to the observers of
/// that name in the order they subscribed. Separate from the user-notification centre.
class NotificationCenter {
 public:
  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  static NotificationCenter& defaultCenter();

  void post(const Notification& notification);
  /// The notifications named `name` from now on; never completes.
  rx::Observable<Notification> observe(std::string_view name);

 private:
  rx::EventStream<Notification> streamFor(std::string_view name);

  std::map<std::string, rx::EventStream<Notification>, std::less<>> streams_;
};

}  // namespace wombat::ui

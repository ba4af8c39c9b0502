#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/notifications/user_info_value.h"
#include "wombat/platform/runloop/clock.h"

namespace wombat::notifications {

/// How a notification is presented while the application is in the foreground; a bit set.
enum class PresentationOptions : std::uint32_t {
  none = 0,
  badge = 1u << 0,
  sound = 1u << 1,
  alert = 1u << 2,
  list = 1u << 3,
  banner = 1u << 4,
};
constexpr PresentationOptions operator|(PresentationOptions a, PresentationOptions b) {
  return static_cast<PresentationOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr PresentationOptions operator&(PresentationOptions a, PresentationOptions b) {
  return static_cast<PresentationOptions>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
/// Whether every option of `wanted` is in `options`.
constexpr bool contains(PresentationOptions options, PresentationOptions wanted) {
  return (options & wanted) == wanted;
}

/// The sound of a notification: the system's default one, or a named one.
struct NotificationSound {
  std::string name;  // empty for the default sound
  static NotificationSound defaultSound() { return {}; }
  bool isDefault() const { return name.empty(); }
  friend bool operator==(const NotificationSound&, const NotificationSound&) = default;
};

/// What a notification shows and carries.
struct NotificationContent {
  std::string title;
  std::string body;
  std::optional<NotificationSound> sound;
  std::string threadIdentifier;  // groups notifications; empty for none
  std::string summaryArgument;
  std::int64_t summaryArgumentCount = 0;
  UserInfo userInfo;
  friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

/// Delivers a notification once `timeInterval` has passed (again and again when it repeats).
struct TimeIntervalTrigger {
  runloop::Duration timeInterval{};
  bool repeats = false;
  friend bool operator==(const TimeIntervalTrigger&, const TimeIntervalTrigger&) = default;
};

/// A notification to deliver: its identifier, content, and trigger (none: deliver at once). A
/// request with the identifier of an earlier one replaces it.
struct NotificationRequest {
  std::string identifier;
  NotificationContent content;
  std::optional<TimeIntervalTrigger> trigger;
  friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

/// A notification that was delivered, and when (on the main queue's clock).
struct DeliveredNotification {
  NotificationRequest request;
  runloop::TimePoint date{};
};

/// The user-notification centre: schedules requests and keeps the delivered notifications.
/// Completions run later, never within the call that asked; each centre says on which thread.
class NotificationCenter {
 public:
  using AddCompletion = std::function<void(std::optional<std::string> error)>;
  using DeliveredCompletion = std::function<void(std::vector<DeliveredNotification>)>;
  /// Asked when a notification is delivered while the application runs: answer with how to
  /// present it (run where the centre's completions run).
  using WillPresent = std::function<void(const DeliveredNotification&, std::function<void(PresentationOptions)>)>;

  virtual ~NotificationCenter() = default;

  /// Schedules `request`; `completion` (may be empty) gets an error text when it is refused.
  virtual void add(NotificationRequest request, AddCompletion completion = {}) = 0;
  /// The delivered notifications still shown, oldest first.
  virtual void getDeliveredNotifications(DeliveredCompletion completion) = 0;
  /// Removes the delivered notifications with these request identifiers.
  virtual void removeDeliveredNotifications(std::vector<std::string> identifiers) = 0;
  virtual void removeAllDeliveredNotifications() = 0;
  /// Cancels requests not yet delivered.
  virtual void removePendingNotificationRequests(std::vector<std::string> identifiers) = 0;
  virtual void setWillPresent(WillPresent handler) = 0;

  /// The process's centre (an in-process one unless another was installed).
  static std::shared_ptr<NotificationCenter> current();
  /// Makes `center` the process's centre (tests install a fresh one); returns the previous one.
  static std::shared_ptr<NotificationCenter> install(std::shared_ptr<NotificationCenter> center);
};

}  // namespace wombat::notifications

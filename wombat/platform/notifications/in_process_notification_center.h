#pragma once

#include <map>
#include <mutex>

#include "wombat/platform/notifications/notification_center.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat::notifications {

/// A notification centre inside the process: a request's trigger runs on the main queue's clock
/// (a manual clock in tests), delivery puts it into the delivered list and asks the will-present
/// handler. Completions and the handler are posted to the main queue, so what they call runs
/// where the rest of the library does, never on a thread of the centre's own.
class InProcessNotificationCenter final : public NotificationCenter {
 public:
  InProcessNotificationCenter();
  ~InProcessNotificationCenter() override;

  void add(NotificationRequest request, AddCompletion completion = {}) override;
  void getDeliveredNotifications(DeliveredCompletion completion) override;
  void removeDeliveredNotifications(std::vector<std::string> identifiers) override;
  void removeAllDeliveredNotifications() override;
  void removePendingNotificationRequests(std::vector<std::string> identifiers) override;
  void setWillPresent(WillPresent handler) override;

  /// Identifiers of the requests waiting for their trigger.
  std::vector<std::string> pendingIdentifiers() const;
  /// The delivered list as it stands, read at once (for tests and diagnostics).
  std::vector<DeliveredNotification> deliveredNow() const;
  /// The options the will-present handler answered for each delivery, in order.
  std::vector<PresentationOptions> presentedOptions() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

/// Installs a fresh in-process centre as the process's centre for the life of a test scope.
class ScopedNotificationCenter {
 public:
  ScopedNotificationCenter()
      : center_(std::make_shared<InProcessNotificationCenter>()), previous_(NotificationCenter::install(center_)) {}
  ~ScopedNotificationCenter() { NotificationCenter::install(previous_); }
  ScopedNotificationCenter(const ScopedNotificationCenter&) = delete;
  ScopedNotificationCenter& operator=(const ScopedNotificationCenter&) = delete;

  InProcessNotificationCenter& center() { return *center_; }

 private:
  std::shared_ptr<InProcessNotificationCenter> center_;
  std::shared_ptr<NotificationCenter> previous_;
};

}  // namespace wombat::notifications

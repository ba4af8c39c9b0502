/*
 * Holds pending requests and delivered notifications in one mutex-guarded State, with timers on
 * the main queue moving requests from the first to the second. add stores a request and starts its
 * timer; the timer calls deliver, which files the notification and posts the will-present handler,
 * whose answer is recorded in `presented`. Timers and posted tasks refer to State weakly, so they
 * do not keep it alive after the centre is gone. The end of the code keeps the process's current
 * centre, made on demand.
 */
#include "wombat/platform/notifications/in_process_notification_center.h"

#include <algorithm>

namespace wombat::notifications {

using runloop::MainQueue;

struct InProcessNotificationCenter::State {
  struct Pending {
    NotificationRequest request;
    runloop::TimerHandle timer;
    // Tells apart successive requests under one identifier; each timer carries the number it was
    // started for.
    std::uint64_t generation = 0;
  };

  mutable std::mutex mutex;
  std::map<std::string, Pending> pending;
  std::vector<DeliveredNotification> delivered;
  std::vector<PresentationOptions> presented;
  WillPresent willPresent;
  std::uint64_t nextGeneration = 0;

  /// Schedules delivery of the pending request `identifier` (generation `generation`). Locked.
  void scheduleLocked(const std::shared_ptr<State>& self, const std::string& identifier, std::uint64_t generation,
                      runloop::Duration delay) {
    std::weak_ptr<State> weak = self;
    // Indexing would create an empty entry for an unknown identifier, so callers must have the
    // entry in place first.
    pending[identifier].timer = MainQueue::shared().postAfter(delay, [weak, identifier, generation] {
      if (auto state = weak.lock()) state->deliver(state, identifier, generation);
    });
  }

  void deliver(const std::shared_ptr<State>& self, const std::string& identifier, std::uint64_t generation) {
    DeliveredNotification notification;
    WillPresent handler;
    {
      std::lock_guard lock(mutex);
      auto it = pending.find(identifier);
      // Cancelling may come too late for a callback already waiting for the lock. If "a" is added
      // twice, with generations 1 and 2, a late callback for 1 finds 2 here and leaves the newer
      // request alone.
      if (it == pending.end() || it->second.generation != generation) return;  // replaced or removed
      notification = DeliveredNotification{it->second.request, MainQueue::shared().clock().now()};
      const auto& trigger = it->second.request.trigger;
      // A repeating request stays pending under the same generation, and its next interval counts
      // from this delivery. The notification was copied above because erasing the entry destroys
      // the request.
      if (trigger && trigger->repeats) {
        scheduleLocked(self, identifier, generation, trigger->timeInterval);
      } else {
        pending.erase(it);
      }
      // Keeps one delivered entry per identifier, with the newest at the end of the list.
      std::erase_if(delivered, [&](const DeliveredNotification& d) { return d.request.identifier == identifier; });
      delivered.push_back(notification);
      // Copied under the lock but called later without it, so the handler can call the centre
      // without deadlock.
      handler = willPresent;
    }
    if (!handler) return;
    std::weak_ptr<State> weak = self;
    MainQueue::shared().post([handler, notification, weak] {
      // The handler may keep this callback and answer later; an answer after the centre is gone is
      // dropped.
      handler(notification, [weak](PresentationOptions options) {
        if (auto state = weak.lock()) {
          std::lock_guard lock(state->mutex);
          state->presented.push_back(options);
        }
      });
    });
  }
};

InProcessNotificationCenter::InProcessNotificationCenter() : state_(std::make_shared<State>()) {}

InProcessNotificationCenter::~InProcessNotificationCenter() {
  std::lock_guard lock(state_->mutex);
  for (auto& [id, p] : state_->pending) p.timer.cancel();
}

void InProcessNotificationCenter::add(NotificationRequest request, AddCompletion completion) {
  std::optional<std::string> error;
  // A repeating trigger with a zero interval would fire without pause. A rejected request changes
  // nothing: an earlier one with the same identifier stays pending, and only the completion
  // reports the error.
  if (request.trigger && request.trigger->timeInterval <= runloop::Duration::zero()) {
    error = "the time interval of a trigger must be greater than 0";
  } else {
    std::lock_guard lock(state_->mutex);
    // The identifier and the delay are copied out first because `request` is moved into the entry
    // below. Without a trigger the delay is zero, but delivery still goes through the queue.
    const std::string identifier = request.identifier;
    const auto delay = request.trigger ? request.trigger->timeInterval : runloop::Duration::zero();
    auto& entry = state_->pending[identifier];
    entry.timer.cancel();  // a request with the same identifier replaces the pending one
    entry.request = std::move(request);
    entry.generation = ++state_->nextGeneration;
    state_->scheduleLocked(state_, identifier, entry.generation, delay);
  }
  if (completion) MainQueue::shared().post([completion, error] { completion(error); });
}

void InProcessNotificationCenter::getDeliveredNotifications(DeliveredCompletion completion) {
  if (!completion) return;
  std::weak_ptr<State> weak = state_;
  MainQueue::shared().post([weak, completion] {
    std::vector<DeliveredNotification> delivered;
    // The list is read when the task runs, not when it was asked for. If the centre is gone by
    // then, the completion still runs, with an empty list.
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      delivered = state->delivered;
    }
    completion(std::move(delivered));
  });
}

void InProcessNotificationCenter::removeDeliveredNotifications(std::vector<std::string> identifiers) {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->delivered, [&](const DeliveredNotification& d) {
    return std::find(identifiers.begin(), identifiers.end(), d.request.identifier) != identifiers.end();
  });
}

void InProcessNotificationCenter::removeAllDeliveredNotifications() {
  std::lock_guard lock(state_->mutex);
  state_->delivered.clear();
}

void InProcessNotificationCenter::removePendingNotificationRequests(std::vector<std::string> identifiers) {
  std::lock_guard lock(state_->mutex);
  for (const auto& id : identifiers) {
    auto it = state_->pending.find(id);
    if (it == state_->pending.end()) continue;
    // Cancelling and erasing is also what ends a repeating request, since delivery leaves it
    // pending. Unknown identifiers are skipped.
    it->second.timer.cancel();
    state_->pending.erase(it);
  }
}

void InProcessNotificationCenter::setWillPresent(WillPresent handler) {
  std::lock_guard lock(state_->mutex);
  // Deliveries already posted keep the handler they copied; the new one applies to later
  // deliveries.
  state_->willPresent = std::move(handler);
}

std::vector<std::string> InProcessNotificationCenter::pendingIdentifiers() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> ids;
  // The map yields identifiers in sorted order, not in the order they were added.
  for (const auto& [id, p] : state_->pending) ids.push_back(id);
  return ids;
}

std::vector<DeliveredNotification> InProcessNotificationCenter::deliveredNow() const {
  std::lock_guard lock(state_->mutex);
  return state_->delivered;
}

std::vector<PresentationOptions> InProcessNotificationCenter::presentedOptions() const {
  std::lock_guard lock(state_->mutex);
  return state_->presented;
}

namespace {
std::mutex currentMutex;
std::shared_ptr<NotificationCenter>& currentSlot() {
  static std::shared_ptr<NotificationCenter> slot;
  return slot;
}
}  // namespace

std::shared_ptr<NotificationCenter> NotificationCenter::current() {
  std::lock_guard lock(currentMutex);
  auto& slot = currentSlot();
  // An empty slot is refilled here, so installing null makes the next call create a fresh centre.
  if (!slot) slot = std::make_shared<InProcessNotificationCenter>();
  return slot;
}

std::shared_ptr<NotificationCenter> NotificationCenter::install(std::shared_ptr<NotificationCenter> center) {
  std::lock_guard lock(currentMutex);
  // After the swap `center` holds the previous centre, which is null if none was created or
  // installed before.
  std::swap(currentSlot(), center);
  return center;
}

}  // namespace wombat::notifications

/*
 * Hands posted notifications to one installed sink and, while recording is on, keeps them in
 * order; all functions work on the single state behind posting().
 */
#include "wombat/platform/ui/accessibility.h"

namespace wombat::ui {

namespace {

struct Posting {
  AccessibilityNotificationSink sink;
  bool records = false;
  std::vector<PostedAccessibilityNotification> posted;
};

// Built on first use, so it is ready even for a call made during static initialisation.
Posting& posting() {
  static Posting state;
  return state;
}

}  // namespace

void postAccessibilityNotification(AccessibilityNotification notification,
                                   std::variant<std::monostate, std::string, std::weak_ptr<View>> argument) {
  auto& state = posting();
  PostedAccessibilityNotification posted{notification, std::move(argument)};
  // The sink goes first because recording moves the notification away.
  if (state.sink) state.sink(posted);
  if (state.records) state.posted.push_back(std::move(posted));
}

AccessibilityNotificationSink setAccessibilityNotificationSink(AccessibilityNotificationSink sink) {
  auto previous = std::move(posting().sink);
  posting().sink = std::move(sink);
  return previous;
}

void setRecordsAccessibilityNotifications(bool records) {
  posting().records = records;
  if (!records) posting().posted.clear();
}

// Refers to the live list: later posts and clearing change what the caller sees.
const std::vector<PostedAccessibilityNotification>& postedAccessibilityNotifications() { return posting().posted; }

void clearPostedAccessibilityNotifications() { posting().posted.clear(); }

}  // namespace wombat::ui

#include "wombat/platform/ui/accessibility.h"

namespace wombat::ui {

namespace {
std::vector<PostedAccessibilityNotification>& posted() {
  static std::vector<PostedAccessibilityNotification> list;
  return list;
}
}  // namespace

void postAccessibilityNotification(AccessibilityNotification notification,
                                   std::variant<std::monostate, std::string, std::weak_ptr<View>> argument) {
  posted().push_back({notification, std::move(argument)});
}

const std::vector<PostedAccessibilityNotification>& postedAccessibilityNotifications() { return posted(); }

void clearPostedAccessibilityNotifications() { posted().clear(); }

}  // namespace wombat::ui

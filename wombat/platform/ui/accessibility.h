#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace wombat::ui {

class View;

/// What an accessibility element is, as a set of flags.
struct AccessibilityTraits {
  std::uint64_t bits = 0;
  static constexpr std::uint64_t none = 0;
  static constexpr std::uint64_t button = 1u << 0;
  static constexpr std::uint64_t link = 1u << 1;
  static constexpr std::uint64_t image = 1u << 2;
  static constexpr std::uint64_t selected = 1u << 3;
  static constexpr std::uint64_t staticText = 1u << 4;
  static constexpr std::uint64_t header = 1u << 5;
  static constexpr std::uint64_t notEnabled = 1u << 6;
  static constexpr std::uint64_t adjustable = 1u << 7;
  static constexpr std::uint64_t updatesFrequently = 1u << 8;
  bool contains(std::uint64_t flag) const { return (bits & flag) == flag; }
  friend bool operator==(const AccessibilityTraits&, const AccessibilityTraits&) = default;
};

/// The notifications a screen posts to the screen reader.
enum class AccessibilityNotification { screenChanged, layoutChanged, announcement, pageScrolled };

/// One posted notification with its argument: nothing, a text to announce, or a view to focus.
struct PostedAccessibilityNotification {
  AccessibilityNotification notification;
  std::variant<std::monostate, std::string, std::weak_ptr<View>> argument;
};

/// Posts a notification to the screen reader: hands it to the installed sink (the desktop's
/// screen-reader bridge; none without a display) and, while a test records, keeps it.
void postAccessibilityNotification(AccessibilityNotification notification,
                                   std::variant<std::monostate, std::string, std::weak_ptr<View>> argument = {});

/// Where posted notifications go on their way to a screen reader.
using AccessibilityNotificationSink = std::function<void(const PostedAccessibilityNotification&)>;
/// Installs `sink` (empty: none); returns the previous one.
AccessibilityNotificationSink setAccessibilityNotificationSink(AccessibilityNotificationSink sink);

/// Starts (true) or stops keeping posted notifications; stopping forgets them. Off by default, so
/// that a long-running process does not keep every announcement.
void setRecordsAccessibilityNotifications(bool records);
/// The notifications posted while recording, oldest first.
const std::vector<PostedAccessibilityNotification>& postedAccessibilityNotifications();
void clearPostedAccessibilityNotifications();

/// Records posted notifications for the life of a scope (tests).
class ScopedAccessibilityNotificationRecording {
 public:
  ScopedAccessibilityNotificationRecording() { setRecordsAccessibilityNotifications(true); }
  ~ScopedAccessibilityNotificationRecording() { setRecordsAccessibilityNotifications(false); }
  ScopedAccessibilityNotificationRecording(const ScopedAccessibilityNotificationRecording&) = delete;
  ScopedAccessibilityNotificationRecording& operator=(const ScopedAccessibilityNotificationRecording&) = delete;
};

}  // namespace wombat::ui

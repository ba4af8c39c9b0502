#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/storage/user_defaults.h"

namespace wombat {

/// The store of handled notification ids, kept in the user defaults of an app group so that the
/// application and its notification extension share it. Oldest first, each id at most once; an
/// addition that finds more than 50 ids first drops the 30 oldest.
class PushNotificationObserver {
 public:
  PushNotificationObserver() = default;
  static PushNotificationObserver& shared();

  /// Records `id` (never "0").
  void add(const std::string& id, const std::optional<std::string>& appGroupDomain);
  /// Records each id other than "0", in order.
  void add(const std::vector<std::string>& ids, const std::optional<std::string>& appGroupDomain);
  /// True when `id` is not recorded; "0" is never recorded. A suite that cannot be opened
  /// records nothing, so every id counts as not recorded there.
  bool notFound(const std::string& id, bool inner, const std::optional<std::string>& appGroupDomain);
  /// True when none of the ids other than "0" is recorded (also for an empty list).
  bool notFound(const std::vector<std::string>& ids, const std::optional<std::string>& appGroupDomain);

  /// The key of the stored list.
  const std::string key = "notificationList";

 private:
  /// Opens the named suite, or keeps the one opened last when no name is given.
  std::shared_ptr<storage::UserDefaults> open(const std::optional<std::string>& appGroupDomain);
  std::vector<std::string> storedIds(const storage::UserDefaults& defaults) const;

  std::mutex mutex_;
  std::shared_ptr<storage::UserDefaults> defaults_;
};

}  // namespace wombat

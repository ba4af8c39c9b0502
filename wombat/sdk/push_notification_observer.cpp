/*
 * Keeps the ids of handled notifications as a string array in user defaults and answers whether an
 * id is new. Calls with a single id first go through open, which points the shared defaults_ at
 * the named suite, so a later call without a name works on the suite named last. Until a suite has
 * been named, additions do nothing and lookups report every id as not found.
 */
#include "wombat/sdk/push_notification_observer.h"

#include <algorithm>

namespace wombat {
namespace {

constexpr std::size_t kTrimAbove = 50;
constexpr std::size_t kTrimCount = 30;

std::vector<std::string> idsOf(const storage::Dictionary& members, const std::string& key) {
  auto found = members.find(key);
  if (found == members.end()) return {};
  return found->second.asStringArray().value_or(std::vector<std::string>{});
}

storage::Value valueOf(const std::vector<std::string>& ids) {
  storage::Array items;
  items.reserve(ids.size());
  for (const auto& id : ids) items.emplace_back(id);
  return storage::Value(std::move(items));
}

}  // namespace

PushNotificationObserver& PushNotificationObserver::shared() {
  static PushNotificationObserver* instance = new PushNotificationObserver();
  return *instance;
}

std::shared_ptr<storage::UserDefaults> PushNotificationObserver::open(
    const std::optional<std::string>& appGroupDomain) {
  // The lock covers only the switch of defaults_. The returned shared pointer keeps the caller's
  // suite alive when another thread names a different one.
  std::lock_guard<std::mutex> lock(mutex_);
  if (appGroupDomain) defaults_ = storage::UserDefaults::suite(*appGroupDomain);
  return defaults_;
}

std::vector<std::string> PushNotificationObserver::storedIds(const storage::UserDefaults& defaults) const {
  return defaults.array(key).has_value()
             ? storage::Value(*defaults.array(key)).asStringArray().value_or(std::vector<std::string>{})
             : std::vector<std::string>{};
}

void PushNotificationObserver::add(const std::string& id, const std::optional<std::string>& appGroupDomain) {
  auto defaults = open(appGroupDomain);
  if (!defaults || id == "0") return;
  // One read-modify-write under the suite's lock, so the application and its extension
  // adding at the same time lose nothing.
  defaults->update([&](storage::Dictionary& members) {
    auto ids = idsOf(members, key);
    // A known id keeps its place and is not moved to the end, so the trim goes by first arrival.
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return false;
    // The check comes before the append: 50 stored ids grow to 51 untrimmed, while 51 lose the
    // first 30 and end at 22 with the new one.
    if (ids.size() > kTrimAbove) ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(kTrimCount));
    ids.push_back(id);
    members[key] = valueOf(ids);
    return true;
  });
}

void PushNotificationObserver::add(const std::vector<std::string>& ids,
                                   const std::optional<std::string>& appGroupDomain) {
  for (const auto& id : ids) {
    if (id != "0") add(id, appGroupDomain);
  }
}

bool PushNotificationObserver::notFound(const std::string& id, bool /*inner*/,
                                        const std::optional<std::string>& appGroupDomain) {
  auto defaults = open(appGroupDomain);
  if (!defaults || id == "0") return true;
  auto ids = storedIds(*defaults);
  return std::find(ids.begin(), ids.end(), id) == ids.end();
}

bool PushNotificationObserver::notFound(const std::vector<std::string>& ids,
                                        const std::optional<std::string>& appGroupDomain) {
  for (const auto& id : ids) {
    if (id == "0") continue;
    if (!notFound(id, false, appGroupDomain)) return false;
  }
  return true;
}

}  // namespace wombat

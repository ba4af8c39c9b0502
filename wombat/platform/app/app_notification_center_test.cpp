/*
 * Checks that a post reaches just the observers subscribed to its name at that moment, in posting
 * order, and that earlier posts are not replayed.
 */
#include "wombat/platform/app/app_notification_center.h"

#include <gtest/gtest.h>

using namespace wombat;

TEST(AppNotificationCenterTest, DeliversPostsByNameToCurrentObserversOnly) {
  app::AppNotificationCenter center;
  center.post(app::applicationWillResignActive);  // before anyone observes: lost
  std::vector<std::string> seen;
  rx::DisposeBag bag;
  center.observe(app::applicationWillResignActive).subscribe([&](rx::Unit) { seen.push_back("resign"); }).disposed(bag);
  center.observe(app::applicationDidBecomeActive).subscribe([&](rx::Unit) { seen.push_back("active"); }).disposed(bag);
  center.post(app::applicationWillResignActive);
  center.post(app::applicationWillResignActive);
  center.post(app::applicationDidBecomeActive);
  // Nobody observes this name, so `seen` keeps its three entries.
  center.post("something else");
  EXPECT_EQ(seen, (std::vector<std::string>{"resign", "resign", "active"}));
}

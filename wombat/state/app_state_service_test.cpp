#include "wombat/state/app_state_service.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

struct Counter {
  int count = 0;
  rx::Disposable subscription;
  explicit Counter(const rx::Observable<rx::Unit>& stream)
      : subscription(stream.subscribe([this](const rx::Unit&) { ++count; })) {}
  ~Counter() { subscription.dispose(); }
};

TEST(AppStateServiceTest, ForegroundReplaysAtOnceBackgroundDoesNot) {
  app::AppNotificationCenter center;
  AppStateService service(center);
  Counter foreground(service.onForeground());
  Counter background(service.onBackground());
  EXPECT_EQ(foreground.count, 1);
  EXPECT_EQ(background.count, 0);
}

TEST(AppStateServiceTest, RepeatedNotificationsCountOnce) {
  app::AppNotificationCenter center;
  AppStateService service(center);
  Counter foreground(service.onForeground());
  Counter background(service.onBackground());
  Counter secondBackground(service.onBackground());
  center.post(app::applicationWillResignActive);
  center.post(app::applicationWillResignActive);
  center.post(app::applicationDidBecomeActive);
  EXPECT_EQ(background.count, 1);
  EXPECT_EQ(secondBackground.count, 1);
  EXPECT_EQ(foreground.count, 2);  // the initial value and the return
  center.post(app::applicationDidBecomeActive);
  center.post("SomeOtherNotification");
  EXPECT_EQ(foreground.count, 2);
}

TEST(AppStateServiceTest, LateObserverWhileInBackgroundGetsOneAtOnce) {
  app::AppNotificationCenter center;
  AppStateService service(center);
  center.post(app::applicationWillResignActive);
  Counter background(service.onBackground());
  Counter foreground(service.onForeground());
  EXPECT_EQ(background.count, 1);
  EXPECT_EQ(foreground.count, 0);
}

TEST(AppStateServiceTest, AReleasedServiceNoLongerListens) {
  app::AppNotificationCenter center;
  { AppStateService service(center); }
  center.post(app::applicationWillResignActive);  // must not reach the released service
}

}  // namespace
}  // namespace wombat

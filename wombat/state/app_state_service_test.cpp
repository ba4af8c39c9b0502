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
  AppStateService service;
  Counter foreground(service.onForeground());
  Counter background(service.onBackground());
  EXPECT_EQ(foreground.count, 1);
  EXPECT_EQ(background.count, 0);
}

TEST(AppStateServiceTest, RepeatedNotificationsCountOnce) {
  AppStateService service;
  Counter foreground(service.onForeground());
  Counter background(service.onBackground());
  Counter secondBackground(service.onBackground());
  service.appMovedToBackground();
  service.appMovedToBackground();
  service.appMovedToForeground();
  EXPECT_EQ(background.count, 1);
  EXPECT_EQ(secondBackground.count, 1);
  EXPECT_EQ(foreground.count, 2);  // the initial value and the return
  service.appMovedToForeground();
  EXPECT_EQ(foreground.count, 2);
}

TEST(AppStateServiceTest, LateObserverWhileInBackgroundGetsOneAtOnce) {
  AppStateService service;
  service.appMovedToBackground();
  Counter background(service.onBackground());
  Counter foreground(service.onForeground());
  EXPECT_EQ(background.count, 1);
  EXPECT_EQ(foreground.count, 0);
}

}  // namespace
}  // namespace wombat

/*
 * Posts application notifications on a private centre and counts what each stream of the service
 * delivers. No queue is pumped: the counts are read straight after posting, so delivery has to be
 * synchronous.
 */
#include "wombat/state/app_state_service.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

struct Counter {
  // Declared before the subscription, because subscribing can call the handler at once, while the
  // constructor is still running.
  int count = 0;
  rx::Disposable subscription;
  // The handler holds `this`, so a counter must stay where it was built.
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
  // The second post repeats the state and must not count; each subscriber drops repeats for
  // itself.
  center.post(app::applicationWillResignActive);
  center.post(app::applicationWillResignActive);
  center.post(app::applicationDidBecomeActive);
  EXPECT_EQ(background.count, 1);
  EXPECT_EQ(secondBackground.count, 1);
  EXPECT_EQ(foreground.count, 2);  // the initial value and the return
  // Neither a repeated activation nor an unrelated notification name may add to the count.
  center.post(app::applicationDidBecomeActive);
  center.post("SomeOtherNotification");
  EXPECT_EQ(foreground.count, 2);
}

TEST(AppStateServiceTest, LateObserverWhileInBackgroundGetsOneAtOnce) {
  app::AppNotificationCenter center;
  AppStateService service(center);
  // Posted before anyone subscribes, so the one value comes from the stored state.
  center.post(app::applicationWillResignActive);
  Counter background(service.onBackground());
  Counter foreground(service.onForeground());
  EXPECT_EQ(background.count, 1);
  EXPECT_EQ(foreground.count, 0);
}

TEST(AppStateServiceTest, AReleasedServiceNoLongerListensAndTheOthersOnItsCentreStillDo) {
  app::AppNotificationCenter center;
  AppStateService kept(center);
  Counter keptBackground(kept.onBackground());
  Counter keptForeground(kept.onForeground());
  {
    // Shares the centre with `kept` and is destroyed at the end of this block, after its counter.
    AppStateService released(center);
    Counter releasedBackground(released.onBackground());
    center.post(app::applicationWillResignActive);
    EXPECT_EQ(releasedBackground.count, 1) << "it listened while it lived";
  }
  // A handler left registered would run on the released service (the sanitizers report that);
  // ending its registrations must not end those of the service still alive.
  center.post(app::applicationDidBecomeActive);
  center.post(app::applicationWillResignActive);
  // One from the post inside the block and one from the post after it.
  EXPECT_EQ(keptBackground.count, 2);
  EXPECT_EQ(keptForeground.count, 2);  // the initial value and the return
}

}  // namespace
}  // namespace wombat

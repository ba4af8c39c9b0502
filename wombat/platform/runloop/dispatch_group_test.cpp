/*
 * Checks that notify defers its block to a queue turn and that copies share one count. The tests
 * call runPending() by hand, so they can look at the state before and after a turn.
 */
#include "wombat/platform/runloop/dispatch_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"

using wombat::runloop::DispatchGroup;
using wombat::runloop::ScopedMainQueue;

TEST(DispatchGroupTest, NotifyOnEmptyGroupRunsOnTheNextTurnNotInline) {
  ScopedMainQueue scope;
  DispatchGroup group;
  int runs = 0;
  group.notify([&] { ++runs; });
  EXPECT_EQ(runs, 0);
  scope.queue().runPending();
  EXPECT_EQ(runs, 1);
}

TEST(DispatchGroupTest, NotifyWaitsForTheLastLeaveOfEveryCopy) {
  ScopedMainQueue scope;
  DispatchGroup group;
  std::vector<std::string> log;
  group.enter();
  group.enter();
  DispatchGroup copy = group;
  group.notify([&] { log.push_back("a"); });
  group.notify([&] { log.push_back("b"); });
  // Two enters less this leave make 1, so neither block is posted yet.
  copy.leave();
  scope.queue().runPending();
  EXPECT_TRUE(log.empty());
  // Now the count is 0 and both are posted.
  copy.leave();
  group.leave();  // unmatched: ignored, no second notification
  scope.queue().runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(group.outstanding(), 0u);
}

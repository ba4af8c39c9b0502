#include "wombat/platform/runloop/main_queue.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using wombat::runloop::ManualClock;
using wombat::runloop::MainQueue;
using wombat::runloop::ScopedMainQueue;

TEST(MainQueueTest, ManualTimersFireInTimeOrderAndCanBeCancelled) {
  ScopedMainQueue scope;
  auto& q = scope.queue();
  std::vector<std::string> fired;
  q.postAfter(30s, [&] { fired.push_back("30"); });
  q.postAfter(10s, [&] {
    fired.push_back("10");
    q.postAfter(5s, [&] { fired.push_back("15 (scheduled by 10)"); });
  });
  auto cancelled = q.postAfter(20s, [&] { fired.push_back("20"); });
  q.postAfter(0s, [&] { fired.push_back("0"); });
  cancelled.cancel();

  scope.manualClock()->advance(9s);
  EXPECT_EQ(fired, (std::vector<std::string>{"0"}));
  scope.manualClock()->advance(21s);
  EXPECT_EQ(fired, (std::vector<std::string>{"0", "10", "15 (scheduled by 10)", "30"}));
  EXPECT_TRUE(cancelled.isCancelled());
}

TEST(MainQueueTest, PostsFromAnotherThreadRunOnMainInOrder) {
  ScopedMainQueue scope(std::make_shared<wombat::runloop::SystemClock>());
  auto& q = scope.queue();
  std::vector<int> seen;
  bool allOnMain = true;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) q.post([&, i] {
      allOnMain = allOnMain && q.isMainThread();
      seen.push_back(i);
    });
  });
  EXPECT_TRUE(q.runUntil([&] { return seen.size() == 100; }, 5s));
  worker.join();
  EXPECT_TRUE(allOnMain);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(MainQueueTest, RunReturnsOnStopFromAnotherThreadAndEventFdSignalsPosts) {
  ScopedMainQueue scope(std::make_shared<wombat::runloop::SystemClock>());
  auto& q = scope.queue();
  EXPECT_EQ(q.runPending(), 0u);
  q.post([] {});
  pollfd pfd{q.eventFd(), POLLIN, 0};
  EXPECT_EQ(::poll(&pfd, 1, 0), 1);
  EXPECT_EQ(q.runPending(), 1u);

  std::thread stopper([&] { q.post([&] { q.stop(); }); });
  q.run();
  stopper.join();
}

TEST(MainQueueTest, SharedIsTheInstalledQueue) {
  ScopedMainQueue scope;
  EXPECT_EQ(&MainQueue::shared(), &scope.queue());
}

#include "wombat/platform/runloop/main_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using wombat::runloop::MainQueue;
using wombat::runloop::ManualClock;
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
    for (int i = 0; i < 100; ++i)
      q.post([&, i] {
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

namespace {
using wombat::runloop::FdWatchId;
namespace FdEvents = wombat::runloop::FdEvents;

/// A pipe whose two ends close with the fixture.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
  ~Pipe() {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void write(char c) const { ASSERT_EQ(::write(fds_[1], &c, 1), 1); }
  std::string readAll() const {
    std::string got;
    char buffer[64];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    return got;
  }
  void closeWriteEnd() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

bool readableNow(int fd) {
  pollfd pfd{fd, POLLIN, 0};
  return ::poll(&pfd, 1, 0) == 1;
}
}  // namespace

TEST(MainQueueFdTest, WatchedPipeWakesTheEventFdAndItsCallbackRunsOnMain) {
  ScopedMainQueue scope;
  auto& q = scope.queue();
  Pipe pipe;
  std::string received;
  std::vector<std::uint32_t> events;
  const FdWatchId watch = q.watchFd(pipe.readEnd(), FdEvents::readable, [&](std::uint32_t ready) {
    EXPECT_TRUE(q.isMainThread());
    events.push_back(ready);
    received += pipe.readAll();
  });
  ASSERT_NE(watch, 0u);
  q.runPending();
  EXPECT_FALSE(readableNow(q.eventFd())) << "an idle queue with a quiet watch must not wake";

  // The host's poll on eventFd() sees bytes written by another thread.
  std::thread writer([&] { pipe.write('a'); });
  pollfd pfd{q.eventFd(), POLLIN, 0};
  EXPECT_EQ(::poll(&pfd, 1, 5000), 1);
  writer.join();
  EXPECT_EQ(q.runPending(), 1u);
  EXPECT_EQ(received, "a");
  EXPECT_EQ(events, (std::vector<std::uint32_t>{FdEvents::readable}));

  // After unwatching, data in the pipe no longer wakes the queue or reaches the callback.
  q.unwatchFd(watch);
  pipe.write('b');
  EXPECT_FALSE(readableNow(q.eventFd()));
  EXPECT_EQ(q.runPending(), 0u);
  EXPECT_EQ(received, "a");
}

TEST(MainQueueFdTest, UpdateUnwatchDuringDispatchAndBadDescriptors) {
  ScopedMainQueue scope;
  auto& q = scope.queue();
  Pipe first;
  Pipe second;
  EXPECT_EQ(q.watchFd(-1, FdEvents::readable, [](std::uint32_t) {}), 0u);
  EXPECT_FALSE(q.updateFd(12345, FdEvents::readable));

  // Both pipes are ready in the same turn and the first callback removes the second watch: the
  // second may have run before that in the turn, but never after, though its pipe stays readable.
  int firstCalls = 0;
  int secondCalls = 0;
  FdWatchId secondWatch = 0;
  const FdWatchId firstWatch = q.watchFd(first.readEnd(), FdEvents::readable, [&](std::uint32_t) {
    ++firstCalls;
    first.readAll();
    q.unwatchFd(secondWatch);
  });
  secondWatch = q.watchFd(second.readEnd(), FdEvents::readable, [&](std::uint32_t) { ++secondCalls; });
  EXPECT_EQ(q.watchFd(first.readEnd(), FdEvents::readable, [](std::uint32_t) {}), 0u) << "a descriptor is watched once";
  first.write('x');
  second.write('y');
  q.runPending();
  q.runPending();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_LE(secondCalls, 1);
  EXPECT_TRUE(q.updateFd(firstWatch, FdEvents::readable | FdEvents::priority));
  q.unwatchFd(firstWatch);

  // Interest in writability is reported; a closed peer is reported as hang-up.
  std::vector<std::uint32_t> seen;
  const FdWatchId writeWatch =
      q.watchFd(first.writeEnd(), FdEvents::writable, [&](std::uint32_t ready) { seen.push_back(ready); });
  q.runPending();
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{FdEvents::writable}));
  q.unwatchFd(writeWatch);

  std::uint32_t hangup = 0;
  const FdWatchId readWatch = q.watchFd(first.readEnd(), FdEvents::readable, [&](std::uint32_t ready) {
    hangup = ready;
    q.unwatchFd(readWatch);  // the descriptor stays at end of file: stop watching it
  });
  first.closeWriteEnd();
  q.runPending();
  EXPECT_TRUE(hangup & FdEvents::hangup);
}

TEST(MainQueueFdTest, RealTimeDeadlinesWakeTheLoopWhateverTheClock) {
  ScopedMainQueue scope;  // a manual clock: its time never moves by itself
  auto& q = scope.queue();
  int turns = 0;
  const auto hook = q.addBeforeWait([&] { ++turns; });
  bool fired = false;
  auto far = q.postAtRealTime(std::chrono::steady_clock::now() + 1h, [&] { fired = true; });
  q.postAfter(1s, [&] { fired = true; });  // manual time: never due in real time
  q.runPending();
  EXPECT_FALSE(readableNow(q.eventFd())) << "nothing is due: the loop may block";
  EXPECT_EQ(turns, 1);

  // The event fd becomes readable at the deadline on its own, with no turn of the loop between.
  far.cancel();
  q.postAtRealTime(std::chrono::steady_clock::now() + 5ms, [&] {
    fired = true;
    q.stop();
  });
  q.runPending();
  EXPECT_FALSE(fired);
  turns = 0;
  pollfd pfd{q.eventFd(), POLLIN, 0};
  EXPECT_EQ(::poll(&pfd, 1, 5000), 1);
  q.run();  // an idle loop blocks until the deadline instead of waking on an interval
  EXPECT_TRUE(fired);
  EXPECT_EQ(turns, 1);

  // A removed hook no longer runs.
  q.removeBeforeWait(hook);
  q.runPending();
  EXPECT_EQ(turns, 1);
}

TEST(MainQueueFdTest, TimersAddedBetweenTurnsWakeTheHostAndGivenUpDeadlinesCostOneTurn) {
  ScopedMainQueue scope;
  auto& q = scope.queue();
  pollfd pfd{q.eventFd(), POLLIN, 0};
  // Added on the main thread outside a turn: no turn re-arms the descriptor, the host still wakes.
  bool first = false;
  q.postAtRealTime(std::chrono::steady_clock::now() + 5ms, [&] { first = true; });
  ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
  q.runPending();
  EXPECT_TRUE(first);

  // A cancelled earlier deadline stays armed and wakes once for nothing; the later timer still runs.
  bool second = false;
  auto early = q.postAtRealTime(std::chrono::steady_clock::now() + 5ms, [] {});
  q.postAtRealTime(std::chrono::steady_clock::now() + 30ms, [&] { second = true; });
  early.cancel();
  int wakes = 0;
  while (!second && wakes < 5) {
    ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
    q.runPending();
    ++wakes;
  }
  EXPECT_TRUE(second);
  EXPECT_LE(wakes, 2);
}

TEST(MainQueueFdTest, SystemClockTimersBlockUntilDueWithoutPolling) {
  ScopedMainQueue scope(std::make_shared<wombat::runloop::SystemClock>());
  auto& q = scope.queue();
  int turns = 0;
  q.addBeforeWait([&] { ++turns; });
  q.postAfter(60ms, [&] { q.stop(); });
  q.run();
  // One turn before blocking and one when the timer is due; a loop that polled on an interval
  // shorter than the delay would have turned more often.
  EXPECT_EQ(turns, 2);
}

TEST(MainQueueTest, SharedPtrKeepsAQueueAliveAcrossInstall) {
  std::weak_ptr<MainQueue> weak;
  std::shared_ptr<MainQueue> held;
  {
    ScopedMainQueue scope;
    held = MainQueue::sharedPtr();
    weak = held;
    EXPECT_EQ(held.get(), &scope.queue());
  }
  EXPECT_NE(MainQueue::sharedPtr().get(), held.get());
  EXPECT_FALSE(weak.expired());
  bool ran = false;
  held->post([&] { ran = true; });
  held->runPending();
  EXPECT_TRUE(ran);
}

// What a dropped task, timer or hook held may post again as it goes (a request ended by its client's
// going tells its owner on a later turn, holding the queue): the scope's end drops that too, so the
// queue does not hold itself.
TEST(MainQueueTest, TheScopesEndAlsoDropsWhatDroppedWorkPostsAsItGoes) {
  class PostsWhenReleased {
   public:
    explicit PostsWhenReleased(std::shared_ptr<MainQueue> queue) : queue_(std::move(queue)) {}
    ~PostsWhenReleased() {
      queue_->post([queue = queue_] {});
    }

   private:
    std::shared_ptr<MainQueue> queue_;
  };
  struct Case {
    const char* held;
    std::function<void(MainQueue&, std::shared_ptr<PostsWhenReleased>)> hold;
  };
  const std::vector<Case> cases = {
      {"a task", [](MainQueue& q, auto released) { q.post([released] {}); }},
      {"a timer", [](MainQueue& q, auto released) { q.postAfter(1h, [released] {}); }},
      {"a hook", [](MainQueue& q, auto released) { q.addBeforeWait([released] {}); }},
  };
  for (const auto& c : cases) {
    std::weak_ptr<MainQueue> weak;
    {
      ScopedMainQueue scope;
      weak = scope.queuePtr();
      c.hold(scope.queue(), std::make_shared<PostsWhenReleased>(scope.queuePtr()));
    }
    EXPECT_TRUE(weak.expired()) << c.held;
  }
}

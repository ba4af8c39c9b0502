#include "wombat/platform/reachability/reachability_source.h"

#include <gtest/gtest.h>

#include <thread>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::reachability {
namespace {

using namespace std::chrono_literals;

TEST(NetlinkReachabilitySourceTest, ReportsTheProbedStateOnceListening) {
  runloop::ScopedMainQueue scope(std::make_shared<runloop::SystemClock>());
  std::string why;
  // Loopback always has a route, so the probe is deterministic without touching the network.
  auto source = NetlinkReachabilitySource::create({"127.0.0.1"}, &why);
  if (!source) GTEST_SKIP() << "no rtnetlink here: " << why;
  std::vector<NetworkState> reports;
  ASSERT_TRUE(source->startListening([&](NetworkState s) { reports.push_back(s); }));
  ASSERT_TRUE(scope.queue().runUntil([&] { return !reports.empty(); }, 5s));
  EXPECT_EQ(reports.front(), NetworkState::reachableViaWiredOrWiFi);
  EXPECT_EQ(source->currentState(), NetworkState::reachableViaWiredOrWiFi);
  source->stopListening();

  auto unroutable = NetlinkReachabilitySource::create({"not an address"});
  ASSERT_TRUE(unroutable);
  EXPECT_EQ(unroutable->currentState(), NetworkState::notReachable);
}

// The shared queue belongs to the thread that first uses it. A host whose first use of the
// library starts this source must still own its queue: the source's thread reported into a queue
// it had made for itself, so every timer the host's thread set woke the loop at once.
TEST(NetlinkReachabilitySourceTest, ItsThreadNeverMakesTheSharedQueue) {
  const auto previous = runloop::MainQueue::install(nullptr);
  auto source = NetlinkReachabilitySource::create({"127.0.0.1"});
  if (!source) {
    runloop::MainQueue::install(previous);
    GTEST_SKIP() << "no rtnetlink here";
  }
  std::vector<NetworkState> reports;
  ASSERT_TRUE(source->startListening([&](NetworkState s) { reports.push_back(s); }));
  std::this_thread::sleep_for(300ms);  // the source's thread probes and reports meanwhile
  auto& queue = runloop::MainQueue::shared();
  EXPECT_TRUE(queue.isMainThread());
  EXPECT_TRUE(queue.runUntil([&] { return !reports.empty(); }, 5s));
  source.reset();
  runloop::MainQueue::install(previous);
}

TEST(ManualReachabilitySourceTest, ReportsOnTheMainQueueUntilStopped) {
  runloop::ScopedMainQueue scope;
  ManualReachabilitySource source(NetworkState::undetermined);
  std::vector<NetworkState> reports;
  source.startListening([&](NetworkState s) { reports.push_back(s); });
  source.set(NetworkState::reachableViaCellular);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(source.currentState(), NetworkState::reachableViaCellular);
  scope.queue().runPending();
  EXPECT_EQ(reports, (std::vector{NetworkState::undetermined, NetworkState::reachableViaCellular}));
  source.set(NetworkState::notReachable);
  source.stopListening();
  scope.queue().runPending();
  EXPECT_EQ(reports.size(), 2u);
}

}  // namespace
}  // namespace wombat::reachability

/*
 * Drives the reachability service with a hand-operated source and a scoped main queue, so each
 * test decides when a state changes and when the reports are delivered. The tests show the gap
 * between the cell, which follows as the queue runs, and the direct reading from the source. They
 * also cover a service without a source, teardown with a report pending, and the choice of
 * addresses to watch.
 */
#include "wombat/api/reachability_service.h"

#include <gtest/gtest.h>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat {
namespace {

using reachability::ManualReachabilitySource;
using reachability::NetworkState;
using Status = ReachabilityService::Status;

// Only the source's reports change the status: what others get of it reads and observes only.
template <class S>
concept PublishesStatus = requires(S& service) {
  service.isReachable.accept(Status::online);
}
|| requires(S& service) { service.isReachable().accept(Status::online); };
// The concept holds if either spelling compiles, isReachable as a member or as a method, and the
// build then stops here.
static_assert(!PublishesStatus<ReachabilityService>);

TEST(ReachabilityServiceTest, FollowsTheSourceFromOffline) {
  runloop::ScopedMainQueue scope;
  auto source = std::make_shared<ManualReachabilitySource>(NetworkState::reachableViaCellular);
  ReachabilityService service(source);
  std::vector<Status> seen;
  // Subscribing delivers the current value at once, which is the first offline in the list below.
  auto subscription = service.isReachable().subscribe([&](Status s) { seen.push_back(s); });
  EXPECT_EQ(service.isReachable().value(), Status::offline);
  EXPECT_EQ(service.connection(), Status::online);  // read from the source, ahead of the cell

  scope.queue().runPending();
  source->set(NetworkState::undetermined);
  scope.queue().runPending();
  // Two changes before one run of the queue are both delivered, in order and not merged, and give
  // the last online and offline.
  source->set(NetworkState::reachableViaWiredOrWiFi);
  source->set(NetworkState::notReachable);
  scope.queue().runPending();
  EXPECT_EQ(seen, (std::vector{Status::offline, Status::online, Status::offline, Status::online, Status::offline}));
  EXPECT_EQ(service.connection(), Status::offline);
  subscription.dispose();
}

TEST(ReachabilityServiceTest, WithoutAMonitorItReportsOnlineInsteadOfStayingOffline) {
  runloop::ScopedMainQueue scope;
  ReachabilityService service(nullptr, "no rtnetlink");
  // The online report is posted to the queue, not set in the constructor, so the cell still shows
  // its initial value.
  EXPECT_EQ(service.isReachable().value(), Status::offline);
  EXPECT_EQ(service.connection(), Status::online);
  scope.queue().runPending();
  EXPECT_EQ(service.isReachable().value(), Status::online);
}

TEST(ReachabilityServiceTest, NoReportAfterTheServiceIsGone) {
  runloop::ScopedMainQueue scope;
  auto source = std::make_shared<ManualReachabilitySource>(NetworkState::notReachable);
  auto service = std::make_unique<ReachabilityService>(source);
  auto cell = service->isReachable();
  scope.queue().runPending();
  // This report is still pending when the service goes. The destructor cancels the token and stops
  // listening, so the cell, which outlives the service through the copy above, keeps offline.
  source->set(NetworkState::reachableViaWiredOrWiFi);
  service.reset();
  scope.queue().runPending();
  EXPECT_EQ(cell.value(), Status::offline);
}

}  // namespace
}  // namespace wombat

namespace wombat {
namespace {

TEST(ReachabilityServiceTest, WatchesALocalServiceItselfAndPublicAddressesOtherwise) {
  EXPECT_EQ(ReachabilityService::addressesToWatch("http://127.0.0.1:8080/v1/"), std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(ReachabilityService::addressesToWatch("http://localhost:9/"), std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(ReachabilityService::addressesToWatch("https://192.168.0.7/api/"), std::vector<std::string>{"192.168.0.7"});
  EXPECT_EQ(ReachabilityService::addressesToWatch("http://[::1]:80/"), std::vector<std::string>{"::1"});
  const auto publicAddresses = reachability::NetlinkReachabilitySource::defaultAddresses();
  EXPECT_EQ(ReachabilityService::addressesToWatch("https://api.wombat.example/v1/"), publicAddresses);
  EXPECT_EQ(ReachabilityService::addressesToWatch("not a url"), publicAddresses);
}

}  // namespace
}  // namespace wombat

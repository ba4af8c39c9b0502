#include "wombat/api/reachability_service.h"

#include "wombat/api/api_base_url.h"
#include "wombat/model/system_console.h"
#include "wombat/platform/http/url.h"
#include "wombat/platform/reachability/local_address.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat {

using reachability::NetworkState;

ReachabilityService::ReachabilityService(std::shared_ptr<reachability::ReachabilitySource> source, std::string why)
    : reachability_(std::move(source)) {
  const runloop::CancellationToken alive = cancellation_.token();
  auto cell = isReachable_;
  if (!reachability_) {
    SystemConsole::shared().write("Reachability monitor unavailable (" + why + "); treating the network as online",
                                  "Reachability");
    runloop::MainQueue::shared().post([alive, cell]() mutable {
      if (!alive.isCancelled()) cell.accept(Status::online);
    });
    return;
  }
  reachability_->startListening([alive, cell](NetworkState state) mutable {
    if (!alive.isCancelled()) cell.accept(statusFor(state));
  });
}

ReachabilityService::~ReachabilityService() {
  cancellation_.cancel();
  if (reachability_) reachability_->stopListening();
}

std::vector<std::string> ReachabilityService::addressesToWatch(const std::string& apiBase) {
  // A service on this machine or the local network is reached without a public default route,
  // so a route to it is what tells whether it can be reached.
  if (auto url = http::Url::parse(apiBase)) {
    if (auto local = reachability::localAddressToWatch(url->host())) return {*local};
  }
  return reachability::NetlinkReachabilitySource::defaultAddresses();
}

ReachabilityService& ReachabilityService::shared() {
  // Made once and kept for the life of the process (never destroyed, so no exit-time ordering).
  static ReachabilityService* service = [] {
    std::string why;
    std::shared_ptr<reachability::ReachabilitySource> source =
        reachability::NetlinkReachabilitySource::create(addressesToWatch(apiBaseUrl()), &why);
    return new ReachabilityService(std::move(source), why);
  }();
  return *service;
}

ReachabilityService::Status ReachabilityService::connection() const {
  if (!reachability_) return Status::online;
  return statusFor(reachability_->currentState());
}

ReachabilityService::Status ReachabilityService::statusFor(NetworkState state) {
  switch (state) {
    case NetworkState::reachableViaWiredOrWiFi:
    case NetworkState::reachableViaCellular:
      return Status::online;
    case NetworkState::notReachable:
    case NetworkState::undetermined:
      return Status::offline;
  }
  return Status::offline;
}

}  // namespace wombat

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/rx/cell.h"

namespace wombat {

/// Whether the network is usable, as an observable cell that starts `offline` and follows the
/// reports of a reachability source on the main queue.
class ReachabilityService {
 public:
  enum class Status { online, offline };

  /// Listens to `source`. Without a source (the platform could not make one) the service reports
  /// `online` once on the main queue and logs `why`, so the library is never offline for ever.
  explicit ReachabilityService(std::shared_ptr<reachability::ReachabilitySource> source, std::string why = {});
  ~ReachabilityService();
  ReachabilityService(const ReachabilityService&) = delete;
  ReachabilityService& operator=(const ReachabilityService&) = delete;

  /// The process-wide service, watching the kernel's routes to the addresses of
  /// `addressesToWatch(apiBaseUrl())`.
  static ReachabilityService& shared();
  /// What to watch for an API base URL: the service's own address when it is loopback,
  /// link-local or private; well-known public addresses otherwise.
  static std::vector<std::string> addressesToWatch(const std::string& apiBase);

  /// The status at this instant, read from the source without touching the cell; `online`
  /// when there is no source.
  Status connection() const;

  /// The source, absent when none could be made.
  const std::shared_ptr<reachability::ReachabilitySource>& reachability() const { return reachability_; }

  /// The status as the main queue last heard it; only the source's reports change it.
  rx::ReadOnlyCell<Status> isReachable() const { return isReachable_.readOnly(); }

  /// The status a source's state stands for.
  static Status statusFor(reachability::NetworkState state);

 private:
  std::shared_ptr<reachability::ReachabilitySource> reachability_;
  rx::Cell<Status> isReachable_{Status::offline};
  runloop::CancellationSource cancellation_;
};

}  // namespace wombat

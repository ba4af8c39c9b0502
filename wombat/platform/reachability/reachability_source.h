#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::reachability {

/// What a reachability source says about the watched host.
enum class NetworkState { undetermined, notReachable, reachableViaWiredOrWiFi, reachableViaCellular };

/// Watches whether a host can be reached and reports on the main queue: the current state
/// soon after listening starts, then every change.
class ReachabilitySource {
 public:
  using Listener = std::function<void(NetworkState)>;
  virtual ~ReachabilitySource() = default;
  /// Starts reporting to `listener`; false when the source cannot listen.
  virtual bool startListening(Listener listener) = 0;
  /// Stops reporting; no report reaches the listener afterwards.
  virtual void stopListening() = 0;
  /// The state at this instant, without waiting for a report.
  virtual NetworkState currentState() const = 0;
};

/// Follows link, address and route changes of the kernel (rtnetlink) and, on each, probes
/// whether a route to the watched addresses exists (a UDP connect, which sends nothing).
class NetlinkReachabilitySource final : public ReachabilitySource {
 public:
  /// A source watching `addresses` (numeric IPv4 or IPv6); null, with `why` filled, when the
  /// kernel's notification socket cannot be opened.
  static std::unique_ptr<NetlinkReachabilitySource> create(std::vector<std::string> addresses,
                                                           std::string* why = nullptr);
  /// Public addresses of well-known resolvers, watched by default (no name lookup needed).
  static std::vector<std::string> defaultAddresses();

  ~NetlinkReachabilitySource() override;
  bool startListening(Listener listener) override;
  void stopListening() override;
  NetworkState currentState() const override;

 private:
  NetlinkReachabilitySource(int netlinkFd, int wakeFd, std::vector<std::string> addresses);
  void run();

  int netlinkFd_;
  int wakeFd_;
  std::vector<std::string> addresses_;
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> listening_;
  std::shared_ptr<Listener> listener_;
  std::shared_ptr<runloop::MainQueue> queue_;  // where changes are reported; set when listening starts
};

/// A source that reports what a test tells it to.
class ManualReachabilitySource final : public ReachabilitySource {
 public:
  explicit ManualReachabilitySource(NetworkState initial = NetworkState::notReachable);
  bool startListening(Listener listener) override;
  void stopListening() override;
  NetworkState currentState() const override;
  /// Changes the state at once and reports it on the main queue.
  void set(NetworkState state);

 private:
  mutable std::mutex mutex_;
  NetworkState state_;
  std::shared_ptr<Listener> listener_;
};

}  // namespace wombat::reachability

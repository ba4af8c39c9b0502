#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wombat::local_service {

/// A TCP forwarder on 127.0.0.1 in front of another local port, for tests of a peer that falls
/// silent: `silenceOpenConnections()` makes every connection open so far stop passing bytes either
/// way while staying open, as a dead route or a frozen server would; later connections forward.
/// `hijackOpenConnections(bytes)` silences them too, but first sends `bytes` to each client, as a
/// broken server would, and keeps TCP open even after the client has ended its side.
class TcpForwarder {
 public:
  explicit TcpForwarder(std::uint16_t targetPort);
  ~TcpForwarder();
  TcpForwarder(const TcpForwarder&) = delete;
  TcpForwarder& operator=(const TcpForwarder&) = delete;

  std::uint16_t port() const { return port_; }
  void silenceOpenConnections();
  /// Call while the connections are quiet, so the bytes do not land inside a forwarded frame.
  void hijackOpenConnections(const std::string& bytes);
  std::size_t connectionCount() const;

 private:
  struct Link;
  void acceptLoop();
  static void pump(std::shared_ptr<Link> link);

  std::uint16_t targetPort_;
  int listener_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Link>> links_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace wombat::local_service

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::websocket {

/// How an open connection proves it is alive, timed on the main queue's clock: a ping once
/// `pingInterval` passed without a frame from the peer, and the connection given up as dead
/// (a disconnect with 1006, "timed out") once `idleTimeout` passed without one.
struct KeepAlive {
  std::chrono::milliseconds pingInterval{std::chrono::seconds(20)};
  std::chrono::milliseconds idleTimeout{std::chrono::seconds(45)};
};

/// How much the reader may read ahead of the main queue: past either bound it stops reading
/// until the main queue has taken the frames in, so a stalled host cannot make memory grow.
struct ReadLimits {
  std::size_t frames = 256;
  std::size_t bytes = 8 * 1024 * 1024;
};

/// What a connection connects to: a ws:// or wss:// URL and the time allowed for the opening
/// handshake (resolve, connect, TLS and upgrade together).
struct Request {
  std::string url;
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};
  /// None turns the liveness checks off.
  std::optional<KeepAlive> keepAlive = KeepAlive{};
  ReadLimits readLimits{};
  /// How long a closing handshake may wait for the peer once the connection is open, and how
  /// long the end of TCP after any close may wait for the peer's side. After the peer's close
  /// frame the connection ends at once for the listeners; after a frame that breaks the protocol
  /// it ends once the peer has ended TCP or this time has passed.
  std::chrono::milliseconds closeTimeout{std::chrono::seconds(2)};
};

/// One thing that happened on a connection, delivered on the main queue.
struct Event {
  enum class Kind { connected, disconnected, text, binary, pong };
  Kind kind = Kind::text;
  /// The text of a text frame, the bytes of a binary frame, a pong's payload, or the reason of
  /// a disconnect.
  std::string data;
  /// The close code of a disconnect: the peer's code after a close handshake; the code the
  /// client failed the connection with after a frame that broke the protocol (1002, 1007 for
  /// text that is not UTF-8, 1009 for a message over the size limit); 1006 when the connection
  /// or the attempt ended without a close.
  std::uint16_t code = 0;
};

/// Close code of a connection that ended without a close handshake.
inline constexpr std::uint16_t kAbnormalClosure = 1006;
/// Close code of an ordinary close.
inline constexpr std::uint16_t kNormalClosure = 1000;

namespace detail {
class Session;
struct Core;
}  // namespace detail

/// A client WebSocket connection (RFC 6455, per-message compression offered, TLS for wss with
/// certificate and host-name checks). The I/O runs on one shared Asio thread; every event reaches
/// the listeners on the main queue the connection was made on (the shared one at construction),
/// which it keeps for its life. Use it from the main thread.
class Connection {
 public:
  using Listener = std::function<void(const Event&)>;
  using ListenerId = std::uint64_t;

  explicit Connection(Request request);
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const Request& request() const { return request_; }
  /// Replaces the request used by the next `connect()`.
  void setRequest(Request request) { request_ = std::move(request); }

  /// Starts the opening handshake with the current request. Does nothing while an attempt is
  /// under way; an open or closing connection is dropped and replaced, and its later events are
  /// never delivered.
  virtual void connect();
  /// When connected, queues a close frame with `code` (no reason text); the connection ends when
  /// the close handshake completes, or after `forceTimeout` when given. An attempt under way is
  /// cancelled without events. Otherwise does nothing.
  virtual void disconnect(std::optional<std::chrono::milliseconds> forceTimeout, std::uint16_t code);

  /// Queues a text frame when connected; returns whether it was queued.
  bool write(std::string text);

  /// Whether the opening handshake completed and the connection has not ended (read under the
  /// connection's own lock; it may change from the I/O thread at any time).
  bool isConnected() const;
  /// Whether an attempt started by `connect()` has not yet ended.
  bool isConnecting() const;
  /// Whether the reader has stopped because the frames it read wait for the main queue beyond
  /// the request's read limits; it goes on by itself as the main queue takes them in.
  bool isReadingPaused() const;

  /// Adds a listener; listeners are called in the order they were added.
  ListenerId addListener(Listener listener);
  /// Removes a listener; safe while an event is being delivered.
  void removeListener(ListenerId id);

 protected:
  /// The main queue that events are delivered on and timers run on.
  runloop::MainQueue& queue() const { return *queue_; }

 private:
  void observe(const Event& event);
  void scheduleKeepAlive();
  void checkAlive(std::uint64_t generation);
  void giveUpAsDead();

  std::shared_ptr<runloop::MainQueue> queue_;
  Request request_;
  std::shared_ptr<detail::Core> core_;
  std::shared_ptr<detail::Session> session_;
  // When a frame (or the opening) last came from the peer, on the queue's clock.
  std::chrono::steady_clock::time_point lastHeard_{};
  runloop::TimerHandle keepAliveTimer_;
};

}  // namespace wombat::websocket

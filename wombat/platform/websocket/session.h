#pragma once

// Internal to the WebSocket client: the state shared between a connection and the I/O thread,
// and one connection attempt with its life on the I/O thread. Beast stays in session.cpp.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/websocket/connection.h"

namespace wombat::websocket::detail {

/// What a connection shares with its sessions: the generation of the current session and the
/// connected flag under one lock, and the listeners (main thread only).
struct Core {
  struct Entry {
    Connection::ListenerId id;
    Connection::Listener listener;
    bool removed = false;
  };

  std::mutex mutex;
  bool connected = false;
  std::uint64_t generation = 0;

  std::vector<std::shared_ptr<Entry>> listeners;
  Connection::ListenerId nextListenerId = 1;
  /// Sees every event of the current session before the listeners (the connection's own
  /// bookkeeping); main thread only.
  std::function<void(const Event&)> observer;

  /// Starts a new generation: every event of older sessions is dropped from now on.
  std::uint64_t beginGeneration();
  bool isCurrent(std::uint64_t sessionGeneration);
  /// Sets the connected flag when `sessionGeneration` is still the current one.
  void setConnected(std::uint64_t sessionGeneration, bool value);
  /// Hands `event` to the listeners, in order, while `sessionGeneration` stays current.
  void deliver(std::uint64_t sessionGeneration, const Event& event);
};

/// One connection attempt and, once the handshake completes, the open connection.
class Session {
 public:
  /// Starts the opening handshake for `request` on the I/O thread; events go to `queue`, which
  /// the session holds for its life.
  static std::shared_ptr<Session> start(std::weak_ptr<Core> core, std::uint64_t generation, const Request& request,
                                        std::shared_ptr<runloop::MainQueue> queue);
  virtual ~Session() = default;

  /// Whether the attempt has not ended yet (neither connected nor failed).
  virtual bool isConnecting() const = 0;
  /// Queues a text frame; one write is in flight at a time.
  virtual void write(std::string text) = 0;
  /// Queues a ping frame behind the frames already queued.
  virtual void ping() = 0;
  /// Whether reading stopped because too much waits for the main queue.
  virtual bool isReadingPaused() const = 0;
  /// Queues a close frame with `code`; closes the socket after `forceTimeout` when given.
  virtual void close(std::uint16_t code, std::optional<std::chrono::milliseconds> forceTimeout) = 0;
  /// Ends everything at once without further events.
  virtual void abort() = 0;
  /// Like `abort`, and returns only once the I/O thread has carried it out, so no event of this
  /// session is posted afterwards.
  virtual void abortAndWait() = 0;
};

}  // namespace wombat::websocket::detail

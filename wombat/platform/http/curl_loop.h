#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "wombat/platform/http/curl_handles.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat::http {

/// libcurl's multi interface driven by one main queue: curl's sockets are watched descriptors
/// of the queue and curl's timer is a real-time timer of the queue, so transfers make progress
/// whenever the queue's loop turns, with no thread of their own. Easy handles are kept in a small
/// pool for reuse, and an idle connection's socket stays watched until curl closes it. Holds its
/// queue for its whole life; every member runs on that queue's thread.
class CurlLoop : public std::enable_shared_from_this<CurlLoop> {
 public:
  /// Called once when a transfer that `start` accepted ends, with curl's result.
  using Finished = std::function<void(CURLcode)>;

  explicit CurlLoop(std::shared_ptr<runloop::MainQueue> queue);
  ~CurlLoop();
  CurlLoop(const CurlLoop&) = delete;
  CurlLoop& operator=(const CurlLoop&) = delete;

  const std::shared_ptr<runloop::MainQueue>& queue() const { return queue_; }

  /// A clean easy handle (reused from the pool when one is free), or null when curl fails.
  CURL* acquireEasy();
  /// Gives back a handle that is not running (never started, finished or abandoned).
  void releaseEasy(CURL* easy);

  /// Starts the transfer set up on `easy`; `finished` runs from the queue's loop when it ends.
  bool start(CURL* easy, Finished finished);
  /// Stops a running transfer without calling its `finished`; the handle stays the caller's.
  void abandon(CURL* easy);
  /// Transfers started and not yet finished or abandoned.
  std::size_t runningCount() const { return running_.size(); }

 private:
  /// One of curl's sockets in the queue's epoll set.
  struct SocketWatch {
    runloop::FdWatchId id = 0;
    std::uint32_t events = 0;
    // curl is done with the socket for now (an idle connection in its cache): it stays in the
    // set until it closes, so the next request on the connection costs one epoll_ctl, not two.
    bool parked = false;
  };

  static int onSocket(CURL* easy, curl_socket_t socket, int what, void* loop, void* socketData);
  static int closeSocket(void* loop, curl_socket_t socket);
  void unwatchSocket(curl_socket_t socket);
  static int onTimer(CURLM* multi, long timeoutMs, void* loop);
  void socketReady(curl_socket_t socket, std::uint32_t events);
  void timerFired();
  /// Lets curl act on a transfer just added, in the caller's turn.
  void kick();
  /// Hands each finished transfer to its `finished`.
  void collectFinished();

  std::shared_ptr<runloop::MainQueue> queue_;
  CurlMultiPtr multi_;
  runloop::TimerHandle timer_;
  std::uint64_t timerGeneration_ = 0;  // main thread only; counts curl's timer changes
  bool adding_ = false;                // inside curl_multi_add_handle
  bool startRequested_ = false;        // curl asked to act now while a handle was being added
  std::unordered_map<CURL*, Finished> running_;
  std::unordered_map<curl_socket_t, SocketWatch> watches_;
  std::vector<CURL*> pool_;
};

}  // namespace wombat::http

#include "wombat/platform/http/curl_loop.h"

#include <unistd.h>

#include <mutex>
#include <utility>

#include "wombat/platform/crypto/openssl_start.h"

namespace wombat::http {

namespace {
// Enough for the few requests a client has in flight at once; more are made when needed.
constexpr std::size_t kPooledEasyHandles = 8;
}  // namespace

void ensureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    crypto::startOpenSsl();
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

CurlLoop::CurlLoop(std::shared_ptr<runloop::MainQueue> queue) : queue_(std::move(queue)) {
  ensureCurlInitialised();
  multi_.reset(curl_multi_init());
  if (multi_) {
    curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, &CurlLoop::onSocket);
    curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, &CurlLoop::onTimer);
    curl_multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this);
  }
}

CurlLoop::~CurlLoop() {
  // Running transfers end without their `finished`; their owners (in the callbacks) go now,
  // while the pool and the multi handle still exist for the handles they give back.
  auto running = std::move(running_);
  running_.clear();
  for (auto& [easy, finished] : running) curl_multi_remove_handle(multi_.get(), easy);
  running.clear();
  for (CURL* easy : pool_) curl_easy_cleanup(easy);
  pool_.clear();
  multi_.reset();
  timer_.cancel();
  // curl has closed all its sockets now; a watch left is of a descriptor closed without word,
  // whose number may be another's by now, so the set is not touched.
  for (auto& [socket, watch] : watches_) queue_->forgetFd(watch.id);
}

CURL* CurlLoop::acquireEasy() {
  CURL* easy = nullptr;
  if (!pool_.empty()) {
    easy = pool_.back();
    pool_.pop_back();
  } else {
    easy = curl_easy_init();
    if (easy == nullptr) return nullptr;
  }
  // Set again on every use: releasing a handle resets its options.
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlLoop::closeSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  return easy;
}

void CurlLoop::releaseEasy(CURL* easy) {
  if (easy == nullptr) return;
  if (pool_.size() < kPooledEasyHandles) {
    curl_easy_reset(easy);
    pool_.push_back(easy);
  } else {
    curl_easy_cleanup(easy);
  }
}

bool CurlLoop::start(CURL* easy, Finished finished) {
  if (!multi_) return false;
  // curl asks for a timer of zero while it adds the handle: the transfer begins right here,
  // without a round trip through the queue.
  adding_ = true;
  const CURLMcode added = curl_multi_add_handle(multi_.get(), easy);
  adding_ = false;
  if (added != CURLM_OK) {
    startRequested_ = false;
    return false;
  }
  running_.emplace(easy, std::move(finished));
  if (std::exchange(startRequested_, false)) kick();
  return true;
}

void CurlLoop::kick() {
  const auto keepAlive = shared_from_this();
  int stillRunning = 0;
  curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &stillRunning);
  // A transfer that ended already (a refused connection) finishes on the queue's next turn,
  // never inside the caller's `start`.
  if (static_cast<std::size_t>(stillRunning) < running_.size()) {
    queue_->post([weak = weak_from_this()] {
      if (auto loop = weak.lock()) loop->collectFinished();
    });
  }
}

void CurlLoop::abandon(CURL* easy) {
  if (running_.erase(easy) > 0) curl_multi_remove_handle(multi_.get(), easy);
}

int CurlLoop::onSocket(CURL*, curl_socket_t socket, int what, void* data, void*) {
  auto* self = static_cast<CurlLoop*>(data);
  auto it = self->watches_.find(socket);
  if (what == CURL_POLL_REMOVE) {
    if (it != self->watches_.end()) it->second.parked = true;
    return 0;
  }
  std::uint32_t events = 0;
  if (what & CURL_POLL_IN) events |= runloop::FdEvents::readable;
  if (what & CURL_POLL_OUT) events |= runloop::FdEvents::writable;
  if (it != self->watches_.end()) {
    // A parked socket is checked with the kernel: curl may have closed it without telling (it
    // does for a connection given up while connecting) and this is a new socket with its
    // number, which the set does not hold; it is then watched afresh below.
    const bool wasParked = std::exchange(it->second.parked, false);
    if (!wasParked && it->second.events == events) return 0;
    if (self->queue_->updateFd(it->second.id, events)) {
      it->second.events = events;
      return 0;
    }
    self->queue_->forgetFd(it->second.id);
    self->watches_.erase(it);
  }
  const runloop::FdWatchId watch =
      self->queue_->watchFd(socket, events, [self, socket](std::uint32_t ready) { self->socketReady(socket, ready); });
  if (watch == 0) return -1;  // curl then fails the transfer instead of waiting for ever
  self->watches_.emplace(socket, SocketWatch{watch, events, false});
  return 0;
}

int CurlLoop::closeSocket(void* data, curl_socket_t socket) {
  // Out of the epoll set while the descriptor is still this socket's.
  static_cast<CurlLoop*>(data)->unwatchSocket(socket);
  return ::close(socket);
}

void CurlLoop::unwatchSocket(curl_socket_t socket) {
  auto it = watches_.find(socket);
  if (it == watches_.end()) return;
  queue_->unwatchFd(it->second.id);
  watches_.erase(it);
}

int CurlLoop::onTimer(CURLM*, long timeoutMs, void* data) {
  auto* self = static_cast<CurlLoop*>(data);
  self->timer_.cancel();
  const std::uint64_t generation = ++self->timerGeneration_;
  if (timeoutMs < 0) return 0;
  if (timeoutMs == 0 && self->adding_) {
    self->startRequested_ = true;  // `start` acts once curl has returned
    return 0;
  }
  if (timeoutMs == 0) {
    // "Act now" (a transfer was added): a plain post runs on the next turn without arming the
    // queue's timer descriptor; a newer timer of curl's makes it do nothing.
    self->queue_->post([weak = self->weak_from_this(), generation] {
      if (auto loop = weak.lock(); loop && loop->timerGeneration_ == generation) loop->timerFired();
    });
    return 0;
  }
  // curl's time-outs are real time even when the queue runs on a manual clock.
  self->timer_ = self->queue_->postAtRealTime(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
                                              [self] { self->timerFired(); });
  return 0;
}

void CurlLoop::socketReady(curl_socket_t socket, std::uint32_t events) {
  if (auto it = watches_.find(socket); it != watches_.end() && it->second.parked) {
    // An idle connection that the peer closed or wrote to: curl finds out when it next checks
    // the connection; until then the socket leaves the set instead of waking every turn.
    unwatchSocket(socket);
    return;
  }
  const auto keepAlive = shared_from_this();  // a completion may drop the last owner
  int flags = 0;
  if (events & runloop::FdEvents::readable) flags |= CURL_CSELECT_IN;
  if (events & runloop::FdEvents::writable) flags |= CURL_CSELECT_OUT;
  if (events & (runloop::FdEvents::error | runloop::FdEvents::hangup)) flags |= CURL_CSELECT_ERR;
  int stillRunning = 0;
  curl_multi_socket_action(multi_.get(), socket, flags, &stillRunning);
  collectFinished();
}

void CurlLoop::timerFired() {
  const auto keepAlive = shared_from_this();
  int stillRunning = 0;
  curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &stillRunning);
  collectFinished();
}

void CurlLoop::collectFinished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    auto it = running_.find(easy);
    if (it == running_.end()) continue;
    Finished finished = std::move(it->second);
    running_.erase(it);
    curl_multi_remove_handle(multi_.get(), easy);
    finished(code);
  }
}

}  // namespace wombat::http

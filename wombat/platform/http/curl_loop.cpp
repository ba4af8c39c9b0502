#include "wombat/platform/http/curl_loop.h"

#include <mutex>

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
  for (auto& [socket, watch] : watches_) queue_->unwatchFd(watch);
}

CURL* CurlLoop::acquireEasy() {
  if (!pool_.empty()) {
    CURL* easy = pool_.back();
    pool_.pop_back();
    return easy;
  }
  return curl_easy_init();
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
  if (!multi_ || curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) return false;
  // curl asks for a timer of zero right away; the transfer begins on the loop's next turn.
  running_.emplace(easy, std::move(finished));
  return true;
}

void CurlLoop::abandon(CURL* easy) {
  if (running_.erase(easy) > 0) curl_multi_remove_handle(multi_.get(), easy);
}

int CurlLoop::onSocket(CURL*, curl_socket_t socket, int what, void* data, void*) {
  auto* self = static_cast<CurlLoop*>(data);
  auto& queue = *self->queue_;
  auto it = self->watches_.find(socket);
  if (what == CURL_POLL_REMOVE) {
    if (it != self->watches_.end()) {
      queue.unwatchFd(it->second);
      self->watches_.erase(it);
    }
    return 0;
  }
  std::uint32_t events = 0;
  if (what & CURL_POLL_IN) events |= runloop::FdEvents::readable;
  if (what & CURL_POLL_OUT) events |= runloop::FdEvents::writable;
  if (it != self->watches_.end()) {
    queue.updateFd(it->second, events);
    return 0;
  }
  const runloop::FdWatchId watch =
      queue.watchFd(socket, events, [self, socket](std::uint32_t ready) { self->socketReady(socket, ready); });
  if (watch == 0) return -1;  // curl then fails the transfer instead of waiting for ever
  self->watches_.emplace(socket, watch);
  return 0;
}

int CurlLoop::onTimer(CURLM*, long timeoutMs, void* data) {
  auto* self = static_cast<CurlLoop*>(data);
  self->timer_.cancel();
  const std::uint64_t generation = ++self->timerGeneration_;
  if (timeoutMs < 0) return 0;
  if (timeoutMs == 0) {
    // "Act now" (a transfer was added): a plain post runs on the next turn without arming the
    // queue's timer descriptor; a newer timer of curl's makes it do nothing.
    self->queue_->post([weak = self->weak_from_this(), generation] {
      if (auto loop = weak.lock(); loop && loop->timerGeneration_ == generation) loop->timerFired();
    });
    return 0;
  }
  // curl's time-outs are real time even when the queue runs on a manual clock.
  self->timer_ = self->queue_->postAtRealTime(
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), [self] { self->timerFired(); });
  return 0;
}

void CurlLoop::socketReady(curl_socket_t socket, std::uint32_t events) {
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

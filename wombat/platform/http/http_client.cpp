#include "wombat/platform/http/http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "wombat/platform/http/curl_loop.h"
#include "wombat/platform/http/download_file.h"
#include "wombat/platform/http/redirect_policy.h"
#include "wombat/platform/http/transfer_setup.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat::http {

namespace {
class Exchange;
// More than any sound chain needs; a loop of redirects ends here.
constexpr int kMaxRedirects = 10;
}  // namespace

struct HttpTask::State {
  /// The queue the completion runs on, held for the request's whole life.
  std::shared_ptr<runloop::MainQueue> queue;
  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> delivered{false};
  // On the queue's thread only.
  HttpClient::Completion completion;
  std::weak_ptr<Exchange> exchange;
};

namespace {

using State = HttpTask::State;

/// Runs the completion of `state` with `result`, unless something was delivered first.
void deliverNow(const std::shared_ptr<State>& state, HttpResult result) {
  if (state->delivered.exchange(true)) return;
  auto completion = std::move(state->completion);
  state->completion = nullptr;
  if (completion) completion(std::move(result));
}

/// Held by work posted to the queue for a request's answer. Dropped unrun (the queue's use ended
/// first), it lets go of the completion, which may hold the request's own task as a subscription
/// does: the state would otherwise hold its queue, whose dropped work held the state.
class PostedForRequest {
 public:
  explicit PostedForRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}
  PostedForRequest(const PostedForRequest&) = delete;
  PostedForRequest& operator=(const PostedForRequest&) = delete;
  ~PostedForRequest() {
    if (!ran_ && !state_->delivered.exchange(true)) state_->completion = nullptr;
  }

  /// The request's state, for the work that runs now.
  const std::shared_ptr<State>& run() {
    ran_ = true;
    return state_;
  }

 private:
  std::shared_ptr<State> state_;
  bool ran_ = false;
};

/// Delivers on a later turn of the request's queue, never inside the caller's own call.
void deliverLater(const std::shared_ptr<State>& state, HttpResult result) {
  state->queue->post([posted = std::make_shared<PostedForRequest>(state), result = std::move(result)]() mutable {
    deliverNow(posted->run(), std::move(result));
  });
}

HttpError cancelledError() { return HttpError(HttpError::Kind::cancelled, "cancelled"); }

/// One request from its start to its answer: the hops of its redirect chain, one at a time on
/// one easy handle, and the download's file. Lives while curl runs it (its loop holds it).
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(std::shared_ptr<State> state, const std::shared_ptr<CurlLoop>& loop, HttpRequest request)
      : state_(std::move(state)),
        loop_(loop),
        request_(std::move(request)),
        rule_(request_.downloadDestination ? RedirectRule::anyOriginWithoutCredentials : RedirectRule::sameOrigin),
        deadline_(std::chrono::steady_clock::now() + request_.timeout) {
    sink_.cap =
        request_.maxBodyBytes.value_or(request_.downloadDestination ? kMaxDownloadBytes : kMaxResponseBodyBytes);
    if (request_.onProgress) {
      // Reported on a later turn of the queue, outside curl's callback, and only while the
      // request has not been answered or cancelled.
      sink_.onBytes = [this](std::uint64_t received) {
        auto expected = announcedLength();
        state_->queue->post([state = state_, report = request_.onProgress, received, expected] {
          if (!state->delivered.load() && !state->cancelRequested.load()) report(received, expected);
        });
      };
    }
  }

  ~Exchange() {
    releaseEasy();
    // A request dropped unanswered (its client went away) still ends.
    if (!state_->delivered.load()) deliverLater(state_, cancelledError());
  }

  void start() {
    // Failures found here are delivered on a later turn: never inside the caller's `send`.
    deliverSynchronously_ = false;
    if (request_.downloadDestination) {
      if (auto error = download_.open(*request_.downloadDestination)) return finishWith(std::move(*error));
      sink_.file = download_.file();
    }
    if (request_.idleTimeout) watchIdleness();
    startHop();
    deliverSynchronously_ = true;
  }

  /// Stops the transfer; the caller delivers `cancelled`.
  void abandon() {
    idleCheck_.cancel();
    if (auto loop = loop_.lock(); loop && easy_ != nullptr) loop->abandon(easy_);
    releaseEasy();
  }

 private:
  // Fails the exchange once nothing has arrived for `idleTimeout`. The check runs on the queue's
  // clock, where tests step time; curl's own calls mark the activity on the same thread.
  void watchIdleness() {
    auto& clock = state_->queue->clock();
    lastActivity_ = clock.now();
    sink_.onActivity = [this] { lastActivity_ = state_->queue->clock().now(); };
    scheduleIdleCheck(*request_.idleTimeout);
  }

  void scheduleIdleCheck(runloop::Duration wait) {
    std::weak_ptr<Exchange> weak = weak_from_this();
    idleCheck_ = state_->queue->postAfter(wait, [weak] {
      auto self = weak.lock();
      if (!self || self->state_->delivered.load()) return;
      const auto quiet = self->state_->queue->clock().now() - self->lastActivity_;
      const runloop::Duration limit = *self->request_.idleTimeout;
      if (quiet < limit) return self->scheduleIdleCheck(limit - quiet);
      if (auto loop = self->loop_.lock(); loop && self->easy_ != nullptr) loop->abandon(self->easy_);
      self->finishWith(HttpError(HttpError::Kind::timedOut,
                                 "nothing arrived for " + std::to_string(self->request_.idleTimeout->count()) + " ms"));
    });
  }

  void startHop() {
    auto loop = loop_.lock();
    if (!loop) return finishWith(cancelledError());
    easy_ = loop->acquireEasy();
    if (easy_ == nullptr) return finishWith(HttpError(HttpError::Kind::other, "curl_easy_init failed"));
    // Without a deadline for the whole exchange, curl gets no time limit: the idle check ends it.
    const auto remaining =
        request_.idleTimeout
            ? std::chrono::milliseconds::zero()
            : std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (!request_.idleTimeout && remaining <= std::chrono::milliseconds::zero()) {
      return finishWith(HttpError(HttpError::Kind::timedOut, "the request timed out"));
    }
    if (auto error = configureTransfer(easy_, request_, withBody_, remaining, sink_)) {
      return finishWith(std::move(*error));
    }
    if (!loop->start(easy_, [self = shared_from_this()](CURLcode code) { self->hopFinished(code); })) {
      return finishWith(HttpError(HttpError::Kind::other, "curl_multi_add_handle failed"));
    }
  }

  void hopFinished(CURLcode code) {
    if (code == CURLE_OK && followRedirect()) return;
    finishWith(result(code));
  }

  /// Starts the next hop when the answer is a redirect the request's rule lets it follow.
  bool followRedirect() {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    if (status < 300 || status > 399 || curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        location == nullptr) {
      return false;
    }
    if (!first_) first_ = Url::parse(request_.url);
    const auto current = Url::parse(request_.url);
    if (!first_ || !current) return false;
    const auto hop = nextRedirect(rule_, *first_, *current, status, location, request_.method);
    if (!hop) return false;  // the redirect itself is the answer
    if (++redirects_ > kMaxRedirects) {
      finishWith(HttpError(HttpError::Kind::other, "too many redirects"));
      return true;
    }
    if (!hop->keepsCredentials) request_.headers.clear();
    withBody_ = withBody_ && hop->keepsBody;
    request_.url = hop->url;
    request_.method = hop->method;
    if (download_.file() != nullptr && !download_.restart()) {
      finishWith(HttpError(HttpError::Kind::fileError, "cannot write " + request_.downloadDestination->string()));
      return true;
    }
    releaseEasy();
    sink_.headers.clear();
    sink_.body.clear();
    sink_.received = 0;
    sink_.errorBuffer[0] = '\0';
    startHop();
    return true;
  }

  HttpResult result(CURLcode code) {
    if (code != CURLE_OK) return transferError(code, sink_);
    HttpResponse response;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response.statusCode);
    char* effectiveUrl = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
    response.url = effectiveUrl != nullptr ? std::string(effectiveUrl) : request_.url;
    response.headers = std::move(sink_.headers);
    response.body = std::move(sink_.body);
    if (request_.downloadDestination) {
      if (auto error = download_.commit()) return std::move(*error);
      response.downloadedFile = *request_.downloadDestination;
    }
    return response;
  }

  void finishWith(HttpResult result) {
    idleCheck_.cancel();
    releaseEasy();
    if (state_->delivered.load()) return;
    // With progress reports the answer queues behind those already posted, so none is lost.
    if (deliverSynchronously_ && !request_.onProgress) {
      deliverNow(state_, std::move(result));
    } else {
      deliverLater(state_, std::move(result));
    }
  }

  /// The body length the current answer announced, if any.
  std::optional<std::uint64_t> announcedLength() const {
    for (const auto& [name, value] : sink_.headers) {
      if (strcasecmp(name.c_str(), "Content-Length") != 0) continue;
      char* end = nullptr;
      const auto length = std::strtoull(value.c_str(), &end, 10);
      if (end != value.c_str() && *end == '\0') return length;
    }
    return std::nullopt;
  }

  void releaseEasy() {
    if (easy_ == nullptr) return;
    if (auto loop = loop_.lock()) {
      loop->releaseEasy(easy_);
    } else {
      curl_easy_cleanup(easy_);
    }
    easy_ = nullptr;
    // What curl pointed into goes with the handle.
    sink_.headerList.reset();
    sink_.mime.reset();
  }

  std::shared_ptr<State> state_;
  std::weak_ptr<CurlLoop> loop_;
  HttpRequest request_;
  RedirectRule rule_;
  std::chrono::steady_clock::time_point deadline_;
  runloop::TimePoint lastActivity_{};
  runloop::TimerHandle idleCheck_;
  std::optional<Url> first_;
  int redirects_ = 0;
  bool withBody_ = true;
  bool deliverSynchronously_ = true;
  CURL* easy_ = nullptr;
  TransferSink sink_;
  DownloadFile download_;
};

}  // namespace

/// The client's loops, one per main queue it has served (tests install fresh queues).
struct HttpClient::Impl {
  std::mutex mutex;
  std::vector<std::shared_ptr<CurlLoop>> loops;

  /// The loop of `queue`, made on first use; drops idle loops of queues no longer in use.
  std::shared_ptr<CurlLoop> loopFor(const std::shared_ptr<runloop::MainQueue>& queue) {
    std::vector<std::shared_ptr<CurlLoop>> retired;  // destroyed outside the lock
    std::shared_ptr<CurlLoop> found;
    {
      std::lock_guard lock(mutex);
      for (auto it = loops.begin(); it != loops.end();) {
        if ((*it)->queue() == queue) {
          found = *it;
        } else if ((*it)->queue()->isMainThread() && (*it)->runningCount() == 0) {
          retired.push_back(std::move(*it));
          it = loops.erase(it);
          continue;
        }
        ++it;
      }
      if (!found) {
        found = std::make_shared<CurlLoop>(queue);
        loops.push_back(found);
      }
    }
    return found;
  }

  void start(const std::shared_ptr<State>& state, HttpRequest request) {
    if (state->cancelRequested.load()) return;  // `cancel` delivered already
    auto exchange = std::make_shared<Exchange>(state, loopFor(state->queue), std::move(request));
    state->exchange = exchange;
    exchange->start();
  }
};

void HttpTask::cancel() const {
  if (!state_ || state_->delivered.load() || state_->cancelRequested.exchange(true)) return;
  if (state_->queue->isMainThread()) {
    if (auto exchange = state_->exchange.lock()) exchange->abandon();
    deliverLater(state_, cancelledError());
  } else {
    state_->queue->post([posted = std::make_shared<PostedForRequest>(state_)] {
      const auto& state = posted->run();
      if (auto exchange = state->exchange.lock()) exchange->abandon();
      deliverNow(state, cancelledError());
    });
  }
}

bool HttpTask::isFinished() const { return !state_ || state_->delivered.load(); }

HttpClient::HttpClient() : impl_(std::make_shared<Impl>()) {}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
  static HttpClient client;
  return client;
}

HttpTask HttpClient::send(HttpRequest request, Completion completion) {
  auto state = std::make_shared<State>();
  state->queue = runloop::MainQueue::sharedPtr();
  state->completion = std::move(completion);
  if (state->queue->isMainThread()) {
    impl_->start(state, std::move(request));
  } else {
    state->queue->post([impl = std::weak_ptr<Impl>(impl_), posted = std::make_shared<PostedForRequest>(state),
                        request = std::move(request)]() mutable {
      const auto& state = posted->run();
      if (auto strong = impl.lock()) {
        strong->start(state, std::move(request));
      } else {
        deliverNow(state, cancelledError());
      }
    });
  }
  return HttpTask(state);
}

void HttpClient::fail(HttpError error, Completion completion) {
  runloop::MainQueue::sharedPtr()->post(
      [completion = std::move(completion), error = std::move(error)] { completion(error); });
}

}  // namespace wombat::http

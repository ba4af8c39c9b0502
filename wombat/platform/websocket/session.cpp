#include "wombat/platform/websocket/session.h"

#include <array>
#include <atomic>
#include <boost/asio/compose.hpp>
#include <boost/asio/coroutine.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <future>
#include <thread>
#include <type_traits>
#include <variant>

#include "wombat/platform/crypto/openssl_start.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/websocket/websocket_url.h"

namespace wombat::websocket::detail {

namespace {

namespace beast = boost::beast;
namespace ws = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using ErrorCode = beast::error_code;

/// The one thread on which every WebSocket connection of the process does its I/O.
class IoThread {
 public:
  static IoThread& shared() {
    // Never destroyed: sessions may still hold handlers while the process exits.
    static IoThread* thread = new IoThread();
    return *thread;
  }
  net::io_context& context() { return context_; }
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  IoThread() : guard_(net::make_work_guard(context_)), thread_([this] { context_.run(); }) {}

  net::io_context context_;
  net::executor_work_guard<net::io_context::executor_type> guard_;
  std::thread thread_;
};

/// The TCP layer under every session. Beast ends a connection (after a close handshake, or after
/// failing it for a frame that breaks the protocol) with a teardown that waits for the peer to end
/// TCP, without a time limit of its own: a peer that keeps TCP open would hold the end of the
/// session back until the idle check gave up on it. The teardowns below (found by Beast through
/// argument-dependent lookup) wait at most the session's close time-out instead.
class TcpStream : public beast::tcp_stream {
 public:
  using beast::tcp_stream::tcp_stream;

  void setTeardownLimit(std::chrono::milliseconds limit) { teardownLimit_ = limit; }
  /// Bounds every operation from now on by the teardown limit; the clock starts only once, so a
  /// TLS shutdown and the TCP teardown after it share one limit.
  void startTeardownClock() {
    if (teardownClockStarted_) return;
    teardownClockStarted_ = true;
    expires_after(teardownLimit_);
  }

 private:
  std::chrono::milliseconds teardownLimit_{std::chrono::seconds(2)};
  bool teardownClockStarted_ = false;
};

/// Ends TCP as a WebSocket client should (our end first, then wait for the peer's), waiting at
/// most the teardown limit. It always succeeds: how the WebSocket ended was settled before the
/// teardown, and Beast reports a teardown error in place of it.
class BoundedTcpTeardown : net::coroutine {
 public:
  explicit BoundedTcpTeardown(TcpStream& stream) : stream_(stream), scratch_(std::make_unique<Scratch>()) {}

  template <class Self>
  void operator()(Self& self, ErrorCode ec = {}, std::size_t = 0) {
    BOOST_ASIO_CORO_REENTER(*this) {
      stream_.startTeardownClock();
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      // Read even after a failed shutdown: the read completes later, never inside this call.
      do {
        BOOST_ASIO_CORO_YIELD stream_.async_read_some(net::buffer(*scratch_), std::move(self));
      } while (!ec);
      stream_.socket().close(ec);
      self.complete(ErrorCode{});
    }
  }

 private:
  using Scratch = std::array<char, 2048>;
  TcpStream& stream_;
  // On the heap: the operation moves while a read into it is pending.
  std::unique_ptr<Scratch> scratch_;
};

/// The TLS shutdown and the TCP teardown under one limit; succeeds for the same reason.
class BoundedTlsTeardown : net::coroutine {
 public:
  BoundedTlsTeardown(beast::role_type role, beast::ssl_stream<TcpStream>& stream) : role_(role), stream_(stream) {}

  template <class Self>
  void operator()(Self& self, ErrorCode = {}) {
    BOOST_ASIO_CORO_REENTER(*this) {
      stream_.next_layer().startTeardownClock();
      BOOST_ASIO_CORO_YIELD boost::beast::async_teardown(role_, stream_, std::move(self));
      self.complete(ErrorCode{});
    }
  }

 private:
  beast::role_type role_;
  beast::ssl_stream<TcpStream>& stream_;
};

template <class Handler>
void async_teardown(beast::role_type, TcpStream& stream, Handler&& handler) {
  net::async_compose<Handler, void(ErrorCode)>(BoundedTcpTeardown(stream), handler, stream);
}

template <class Handler>
void async_teardown(beast::role_type role, beast::ssl_stream<TcpStream>& stream, Handler&& handler) {
  net::async_compose<Handler, void(ErrorCode)>(BoundedTlsTeardown(role, stream), handler, stream);
}

/// The close code Beast sent when it failed the connection for `ec` (it reports the error, not
/// the code); 1006 for anything else.
std::uint16_t closeCodeOfFailure(ErrorCode ec) {
  if (ec == ws::error::message_too_big) return static_cast<std::uint16_t>(ws::close_code::too_big);
  if (ec == ws::error::bad_frame_payload) return static_cast<std::uint16_t>(ws::close_code::bad_payload);
  if (ec == ws::condition::protocol_violation) return static_cast<std::uint16_t>(ws::close_code::protocol_error);
  return kAbnormalClosure;
}

/// A session over plain TCP (`Secure` false) or TLS (`Secure` true). All members but the atomic
/// flag are touched only on the I/O thread.
template <bool Secure>
class SessionImpl final : public Session, public std::enable_shared_from_this<SessionImpl<Secure>> {
 public:
  using Stream = std::conditional_t<Secure, ws::stream<beast::ssl_stream<TcpStream>>, ws::stream<TcpStream>>;
  // A plain session has no TLS context: making one costs OpenSSL's cipher look-ups (milliseconds)
  // on the thread that starts the session.
  using Tls = std::conditional_t<Secure, ssl::context, std::monostate>;

  SessionImpl(std::weak_ptr<Core> core, std::uint64_t generation, WebSocketUrl url, std::chrono::milliseconds timeout,
              std::chrono::milliseconds closeTimeout, ReadLimits limits, std::shared_ptr<runloop::MainQueue> queue)
      : core_(std::move(core)),
        generation_(generation),
        url_(std::move(url)),
        timeout_(timeout),
        closeTimeout_(closeTimeout),
        limits_(limits),
        queue_(std::move(queue)),
        backlog_(std::make_shared<Backlog>()),
        strandless_(IoThread::shared().context()),
        tls_(makeTls()),
        ws_(makeStream()),
        resolver_(strandless_),
        attemptTimer_(strandless_),
        forceTimer_(strandless_) {
    tcp().setTeardownLimit(closeTimeout_);
  }

  void begin() {
    net::post(strandless_, [self = this->shared_from_this()] { self->resolve(); });
  }

  bool isConnecting() const override { return connecting_.load(); }

  bool isReadingPaused() const override { return backlog_->paused.load(); }

  void write(std::string text) override {
    net::post(strandless_, [self = this->shared_from_this(), text = std::move(text)]() mutable {
      self->outgoing_.push_back(Outgoing{Outgoing::Kind::text, std::move(text), 0});
      self->writeNext();
    });
  }

  void ping() override {
    net::post(strandless_, [self = this->shared_from_this()] {
      // One ping waiting is enough; the peer answers any frame with its pong.
      for (const auto& item : self->outgoing_) {
        if (item.kind == Outgoing::Kind::ping) return;
      }
      self->outgoing_.push_back(Outgoing{Outgoing::Kind::ping, {}, 0});
      self->writeNext();
    });
  }

  void close(std::uint16_t code, std::optional<std::chrono::milliseconds> forceTimeout) override {
    net::post(strandless_, [self = this->shared_from_this(), code, forceTimeout] {
      self->outgoing_.push_back(Outgoing{Outgoing::Kind::close, {}, code});
      self->writeNext();
      if (forceTimeout) {
        self->forceTimer_.expires_after(*forceTimeout);
        self->forceTimer_.async_wait([self](ErrorCode ec) {
          if (!ec) self->closeSocket();
        });
      }
    });
  }

  void abort() override {
    connecting_ = false;
    net::post(strandless_, [self = this->shared_from_this()] { self->abortNow(); });
  }

  void abortAndWait() override {
    connecting_ = false;
    if (IoThread::shared().isCurrent()) {
      abortNow();
      return;
    }
    std::promise<void> done;
    net::post(strandless_, [self = this->shared_from_this(), &done] {
      self->abortNow();
      done.set_value();
    });
    done.get_future().wait();
  }

 private:
  struct Outgoing {
    enum class Kind { text, ping, close };
    Kind kind;
    std::string text;
    std::uint16_t code;
  };

  /// Frames read but not yet delivered on the main queue; shared with the tasks posted there.
  struct Backlog {
    std::atomic<std::size_t> frames{0};
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> paused{false};
  };

  static Tls makeTls() {
    if constexpr (Secure) {
      crypto::startOpenSsl();  // before OpenSSL's first use here
      return ssl::context(ssl::context::tls_client);
    } else {
      return {};
    }
  }

  Stream makeStream() {
    if constexpr (Secure) {
      tls_.set_default_verify_paths();
      tls_.set_verify_mode(ssl::verify_peer);
      return Stream(strandless_, tls_);
    } else {
      return Stream(strandless_);
    }
  }

  TcpStream& tcp() { return beast::get_lowest_layer(ws_); }

  void resolve() {
    if (finished_) return;
    attemptTimer_.expires_after(timeout_);
    attemptTimer_.async_wait([self = this->shared_from_this()](ErrorCode ec) {
      if (ec || !self->connecting_) return;
      self->timedOut_ = true;
      self->resolver_.cancel();
      self->closeSocket();
    });
    resolver_.async_resolve(url_.host, url_.port,
                            [self = this->shared_from_this()](ErrorCode ec, tcp::resolver::results_type results) {
                              if (ec) return self->finish(ec);
                              self->tcp().async_connect(results, [self](ErrorCode ec, const tcp::endpoint&) {
                                if (ec) return self->finish(ec);
                                self->secureChannel();
                              });
                            });
  }

  void secureChannel() {
    if constexpr (Secure) {
      auto& tlsStream = ws_.next_layer();
      if (!SSL_set_tlsext_host_name(tlsStream.native_handle(), url_.host.c_str())) {
        return finish(ErrorCode(static_cast<int>(::ERR_get_error()), net::error::get_ssl_category()));
      }
      tlsStream.set_verify_callback(ssl::host_name_verification(url_.host));
      tlsStream.async_handshake(ssl::stream_base::client, [self = this->shared_from_this()](ErrorCode ec) {
        if (ec) return self->finish(ec);
        self->upgrade();
      });
    } else {
      upgrade();
    }
  }

  void upgrade() {
    if (finished_) return;
    // The WebSocket layer keeps its own time-outs from here on.
    tcp().expires_never();
    ws::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = timeout_;
    timeouts.idle_timeout = ws::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws::permessage_deflate deflate;
    deflate.client_enable = true;
    ws_.set_option(deflate);
    ws_.control_callback([this](ws::frame_type kind, beast::string_view payload) {
      if (kind == ws::frame_type::pong) post(Event{Event::Kind::pong, std::string(payload), 0});
      if (kind == ws::frame_type::close) peerClosed();
    });
    ws_.async_handshake(url_.hostField(), url_.target, [self = this->shared_from_this()](ErrorCode ec) {
      if (ec) return self->finish(ec);
      self->opened();
    });
  }

  void opened() {
    if (finished_) return;
    attemptTimer_.cancel();
    // From now on the time-out bounds our own closing handshake; the teardowns above bound the
    // end of TCP after any close, including the one Beast starts after a frame that breaks the
    // protocol.
    ws::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = closeTimeout_;
    timeouts.idle_timeout = ws::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    if (auto core = core_.lock()) core->setConnected(generation_, true);
    connecting_ = false;
    post(Event{Event::Kind::connected, {}, 0});
    read();
    writeNext();
  }

  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](ErrorCode ec, std::size_t) {
      // A close that we started ends the read; the close handler reports the end.
      if (ec == net::error::operation_aborted && self->closeStarted_) return;
      if (ec) return self->finish(ec);
      auto data = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      self->postFrame(Event{self->ws_.got_text() ? Event::Kind::text : Event::Kind::binary, std::move(data), 0});
      self->readUnlessBehind();
    });
  }

  bool behind() const { return backlog_->frames.load() >= limits_.frames || backlog_->bytes.load() >= limits_.bytes; }

  // Reads on, or stops until the main queue catches up. The flag is set before the second look,
  // so either this thread sees the drained backlog or the main queue sees the flag; exactly one
  // of them takes the flag back and resumes.
  void readUnlessBehind() {
    if (!behind()) return read();
    backlog_->paused.store(true);
    if (!behind() && backlog_->paused.exchange(false)) read();
  }

  void resume() {
    if (finished_) return;
    read();
  }

  // Posts a data frame, counted against the read limits until the main queue has delivered it.
  void postFrame(Event event) {
    if (aborted_) return;
    const std::size_t size = event.data.size();
    backlog_->frames += 1;
    backlog_->bytes += size;
    std::weak_ptr<SessionImpl> weak = this->shared_from_this();
    queue_->post([core = core_, generation = generation_, event = std::move(event), backlog = backlog_, size, weak,
                  limits = limits_] {
      if (auto shared = core.lock()) shared->deliver(generation, event);
      backlog->frames -= 1;
      backlog->bytes -= size;
      // Half the bounds before going on, so reading does not stop and start on every frame.
      const bool drained = backlog->frames.load() <= limits.frames / 2 && backlog->bytes.load() <= limits.bytes / 2;
      if (drained && backlog->paused.load() && backlog->paused.exchange(false)) {
        if (auto self = weak.lock()) net::post(self->strandless_, [self] { self->resume(); });
      }
    });
  }

  void writeNext() {
    if (writing_ || outgoing_.empty() || finished_ || connecting_) return;
    writing_ = true;
    auto& next = outgoing_.front();
    auto done = [self = this->shared_from_this()](ErrorCode ec, std::size_t = 0) {
      self->writing_ = false;
      self->outgoing_.pop_front();
      if (ec) {
        self->outgoing_.clear();
        return;  // the pending read reports the end of the connection
      }
      self->writeNext();
    };
    if (next.kind == Outgoing::Kind::ping) {
      ws_.async_ping({}, done);
    } else if (next.kind == Outgoing::Kind::close) {
      closeStarted_ = true;
      ws_.async_close(ws::close_reason(next.code), [self = this->shared_from_this()](ErrorCode ec) {
        self->writing_ = false;
        self->outgoing_.clear();
        self->finish(ec ? ec : ErrorCode(ws::error::closed));
      });
    } else {
      ws_.text(true);
      ws_.async_write(net::buffer(next.text), done);
    }
  }

  /// The peer's close frame arrived: the session ends for the listeners now, with the peer's code.
  /// Beast answers the close and waits for the peer to end TCP; the socket is closed when the read
  /// completes, or after the close time-out.
  void peerClosed() {
    if (finished_ || closeStarted_) return;
    finished_ = true;
    connecting_ = false;
    attemptTimer_.cancel();
    forceTimer_.cancel();
    const auto& reason = ws_.reason();
    Event event{Event::Kind::disconnected, std::string(reason.reason.data(), reason.reason.size()),
                reason.code == ws::close_code::none ? std::uint16_t{1005} : static_cast<std::uint16_t>(reason.code)};
    if (auto core = core_.lock()) core->setConnected(generation_, false);
    post(std::move(event));
    // Beast's teardown waits for the peer's end of TCP without a bound of its own.
    forceTimer_.expires_after(closeTimeout_);
    forceTimer_.async_wait([self = this->shared_from_this()](ErrorCode ec) {
      if (!ec) self->closeSocket();
    });
  }

  /// Ends the session once, reporting how it ended.
  void finish(ErrorCode ec) {
    if (finished_) return closeSocket();
    finished_ = true;
    connecting_ = false;
    attemptTimer_.cancel();
    forceTimer_.cancel();
    Event event{Event::Kind::disconnected, {}, kAbnormalClosure};
    if (ec == ws::error::closed) {
      const auto& reason = ws_.reason();
      event.code = reason.code == ws::close_code::none ? std::uint16_t{1005} : static_cast<std::uint16_t>(reason.code);
      event.data = std::string(reason.reason.data(), reason.reason.size());
    } else if (timedOut_) {
      event.data = "timed out";
    } else {
      event.code = closeCodeOfFailure(ec);
      event.data = ec.message();
    }
    if (auto core = core_.lock()) core->setConnected(generation_, false);
    post(std::move(event));
    closeSocket();
  }

  void abortNow() {
    aborted_ = true;
    finished_ = true;
    attemptTimer_.cancel();
    forceTimer_.cancel();
    resolver_.cancel();
    closeSocket();
  }

  void closeSocket() {
    ErrorCode ignored;
    tcp().socket().close(ignored);
  }

  void post(Event event) {
    if (aborted_) return;
    queue_->post([core = core_, generation = generation_, event = std::move(event)] {
      if (auto shared = core.lock()) shared->deliver(generation, event);
    });
  }

  std::weak_ptr<Core> core_;
  const std::uint64_t generation_;
  const WebSocketUrl url_;
  const std::chrono::milliseconds timeout_;
  const std::chrono::milliseconds closeTimeout_;
  const ReadLimits limits_;
  // Held for the session's life: the I/O thread posts to it until the session ends.
  std::shared_ptr<runloop::MainQueue> queue_;
  const std::shared_ptr<Backlog> backlog_;
  std::atomic<bool> connecting_{true};

  net::io_context& strandless_;
  Tls tls_;
  Stream ws_;
  tcp::resolver resolver_;
  net::steady_timer attemptTimer_;
  net::steady_timer forceTimer_;
  beast::flat_buffer buffer_;
  std::deque<Outgoing> outgoing_;
  bool writing_ = false;
  bool closeStarted_ = false;
  bool finished_ = false;
  bool aborted_ = false;
  bool timedOut_ = false;
};

/// A session whose URL cannot be used: it fails at once with a disconnect event.
class FailedSession final : public Session {
 public:
  FailedSession(std::weak_ptr<Core> core, std::uint64_t generation, const std::shared_ptr<runloop::MainQueue>& queue) {
    queue->post([core = std::move(core), generation] {
      if (auto shared = core.lock()) {
        shared->deliver(generation, Event{Event::Kind::disconnected, "invalid URL", kAbnormalClosure});
      }
    });
  }
  bool isConnecting() const override { return false; }
  bool isReadingPaused() const override { return false; }
  void ping() override {}
  void write(std::string) override {}
  void close(std::uint16_t, std::optional<std::chrono::milliseconds>) override {}
  void abort() override {}
  void abortAndWait() override {}
};

}  // namespace

std::shared_ptr<Session> Session::start(std::weak_ptr<Core> core, std::uint64_t generation, const Request& request,
                                        std::shared_ptr<runloop::MainQueue> queue) {
  auto url = parseWebSocketUrl(request.url);
  if (!url) return std::make_shared<FailedSession>(std::move(core), generation, queue);
  const auto timeout = std::max(request.timeout, std::chrono::milliseconds(1));
  const auto closeTimeout = std::max(request.closeTimeout, std::chrono::milliseconds(1));
  ReadLimits limits = request.readLimits;
  limits.frames = std::max<std::size_t>(limits.frames, 1);
  limits.bytes = std::max<std::size_t>(limits.bytes, 1);
  if (url->secure) {
    auto session = std::make_shared<SessionImpl<true>>(std::move(core), generation, std::move(*url), timeout,
                                                       closeTimeout, limits, queue);
    session->begin();
    return session;
  }
  auto session = std::make_shared<SessionImpl<false>>(std::move(core), generation, std::move(*url), timeout,
                                                      closeTimeout, limits, queue);
  session->begin();
  return session;
}

}  // namespace wombat::websocket::detail

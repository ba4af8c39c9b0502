/*
 * Serves HTTP/1.1 and WebSocket connections on the loopback address from one I/O thread, with a
 * delegate deciding each answer. A connection starts as an HttpSession, which reads a request,
 * asks the delegate for a plan and carries it out; an accepted upgrade moves its socket into a
 * WsSession. Public operations post their work to the I/O thread, so sessions and the hub need no
 * locks. Pending handlers own the sessions through shared pointers while the hub holds weak ones,
 * so a session lives as long as it has an operation under way.
 */
#include "tools/local_service/http_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>

namespace wombat::local_service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// A request body above 512 MiB makes the parser report an error, and the session then closes
// without an answer.
constexpr std::uint64_t kBodyLimit = 512ull * 1024 * 1024;

std::string reasonPhrase(int status) {
  const auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return reason.empty() ? std::string("Status") : std::string(reason);
}

// Writes the head and (part of) the body of an answer as raw bytes, so that a truncated
// body can announce more than it sends.
std::string serialize(const Response& response, bool keepAlive, bool truncate) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
  if (!response.contentType.empty()) head += "Content-Type: " + response.contentType + "\r\n";
  // A 10-byte body cut short announces 10 bytes and sends 5. An empty body has nothing to cut, so
  // it announces 1 byte and sends none.
  const size_t announced = truncate && response.body.empty() ? 1 : response.body.size();
  head += "Content-Length: " + std::to_string(announced) + "\r\n";
  // After a truncated body the client could not tell where a next answer begins, so the connection
  // cannot be kept.
  head += keepAlive && !truncate ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  head += truncate ? response.body.substr(0, response.body.size() / 2) : response.body;
  return head;
}

class WsSession;
class HttpSession;

// The open (and opening) sockets by number, and the HTTP connections; touched only on the
// I/O thread.
struct SocketHub {
  // Numbers start at 1 because 0 stands for every socket in forEach and for "no upgrade" in
  // HttpSession.
  std::atomic<size_t> nextConnection{1};
  // Batches of prepared frames written as they are (not through the stream).
  std::atomic<size_t> preparedWrites{0};
  // Weak, so that an entry does not keep a session alive; WsSession::end removes its own.
  std::map<size_t, std::weak_ptr<WsSession>> sessions;
  std::vector<std::weak_ptr<HttpSession>> httpSessions;
  // Connections whose answer holds back part of its body (Plan::heldBody).
  std::vector<std::weak_ptr<HttpSession>> held;

  void addHttp(const std::shared_ptr<HttpSession>& session) {
    // Dropping dead entries at each new connection keeps the list from growing over a long run.
    std::erase_if(httpSessions, [](const auto& weak) { return weak.expired(); });
    httpSessions.push_back(session);
  }

  template <typename Fn>
  void forEach(size_t connection, Fn fn) {
    // Copy first: an operation may end a session, which removes it from the map.
    std::vector<std::shared_ptr<WsSession>> targets;
    for (auto& [id, weak] : sessions) {
      if (connection != 0 && id != connection) continue;
      if (auto session = weak.lock()) targets.push_back(std::move(session));
    }
    // The shared pointers in targets keep each session alive through its call, even if that call
    // ends it. A number without a live session leaves the list empty and nothing happens.
    for (auto& session : targets) fn(*session);
  }
};

// One accepted WebSocket: a read loop and a queue of writes with one in flight.
class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  enum class Kind { text, binary, ping, close, drop, prepared };
  // One entry of the write queue. The data is the message or, for a close, its reason; code
  // matters for a close and prepared for a batch of prepared frames.
  struct Out {
    Kind kind;
    std::string data;
    uint16_t code = 0;
    std::shared_ptr<const PreparedSocketTexts> prepared = nullptr;
  };

  WsSession(tcp::socket socket, size_t id, http::request<http::string_body> request, SocketHub& hub,
            HttpServerDelegate& delegate)
      : ws_(std::move(socket)), id_(id), request_(std::move(request)), hub_(hub), delegate_(delegate) {}

  void start(std::vector<std::string> initialFrames, bool serverNoContextTakeover) {
    // Registered before the handshake completes, so that frames asked for meanwhile find the
    // session. They queue up behind the initial frames until onAccept flushes.
    hub_.sessions[id_] = weak_from_this();
    for (auto& frame : initialFrames) outbox_.push_back(Out{Kind::text, std::move(frame)});
    websocket::permessage_deflate deflate;
    deflate.server_enable = true;
    deflate.server_no_context_takeover = serverNoContextTakeover;
    ws_.set_option(deflate);
    // Prepared frames are compressed with a 15-bit window and no context: usable when the
    // client offered compression and no smaller window for the server.
    writesPrepared_ = serverNoContextTakeover && offersFullWindow(request_[http::field::sec_websocket_extensions]);
    // The callback is stored inside ws_, so it cannot outlive this object; a shared pointer here
    // would make the session own itself and never go away.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::pong) delegate_.socketPong(id_);
    });
    // The upgrade request was already read by HttpSession, so the handshake is answered from that
    // copy and not read from the socket again.
    ws_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) { self->onAccept(ec); });
  }

  void enqueuePrepared(const std::shared_ptr<const PreparedSocketTexts>& prepared) {
    // Without prepared writes a batch of three texts becomes three queue entries that the stream
    // frames itself; otherwise the batch is one entry and one write.
    if (!writesPrepared_) {
      for (const auto& text : prepared->texts()) enqueue(Out{Kind::text, text});
      return;
    }
    enqueue(Out{Kind::prepared, {}, 0, prepared});
  }

  // Whether an extension offer asks for permessage-deflate and lets the server use a window of
  // 15 bits ("server_max_window_bits" absent, without a value, or 15).
  static bool offersFullWindow(beast::string_view offer) {
    if (offer.find("permessage-deflate") == beast::string_view::npos) return false;
    static constexpr beast::string_view kBits = "server_max_window_bits";
    const auto at = offer.find(kBits);
    if (at == beast::string_view::npos) return true;
    auto rest = offer.substr(at + kBits.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // A parameter without a value, as in "server_max_window_bits; x", has ';' here and leaves the
    // window to the server.
    if (rest.empty() || rest.front() != '=') return true;
    rest.remove_prefix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '"')) rest.remove_prefix(1);
    // The character after the digits must end the value: 15 and "15" in quotes pass, while 12 and
    // 150 do not.
    return rest.substr(0, 2) == "15" &&
           (rest.size() == 2 || rest[2] == '"' || rest[2] == ';' || rest[2] == ',' || rest[2] == ' ');
  }

  void enqueue(Out out) {
    if (ended_) return;
    // A drop does not wait its turn: entries still in the queue are not sent.
    if (out.kind == Kind::drop) {
      // Dropping is immediate: no close frame, the TCP connection just goes.
      return end();
    }
    outbox_.push_back(std::move(out));
    // Before the handshake is done the entry only waits. If a write is in flight, flush returns at
    // once and onWritten picks the entry up later.
    if (accepted_) flush();
  }

 private:
  void onAccept(beast::error_code ec) {
    // A failed handshake is reported through socketEnded alone, without a socketOpened before it.
    if (ec) return end();
    accepted_ = true;
    // Told first, so that the delegate knows the socket before any of its messages arrive.
    delegate_.socketOpened(id_);
    read();
    flush();
  }

  void read() {
    // A read has to be pending for Beast to handle control frames too, such as answering pings and
    // calling the pong callback, so the loop runs even if no message is expected.
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    // A close frame is reported with its code before end() reports the socket as gone. Other
    // errors, among them the abort caused by closing the socket, go straight to end().
    if (ec == websocket::error::closed) {
      const auto& reason = ws_.reason();
      delegate_.socketClosedByClient(id_, reason.code == websocket::close_code::none ? 1005 : int(reason.code),
                                     std::string(reason.reason.c_str()), serverClosing_);
      return end();
    }
    if (ec) return end();
    delegate_.socketMessage(id_, beast::buffers_to_string(buffer_.data()), !ws_.got_text());
    // async_read appends to the buffer; without this the next message would begin with the bytes
    // of this one.
    buffer_.consume(buffer_.size());
    read();
  }

  void flush() {
    // The stream allows one write at a time, so a new one starts only from here and only when none
    // is in flight.
    if (writing_ || outbox_.empty() || ended_) return;
    writing_ = true;
    // The entry stays at the front until onWritten, because the write points into its data.
    // Appending to a deque does not move its elements, so enqueue may run meanwhile.
    Out& out = outbox_.front();
    // The default size argument lets one handler serve writes, which report a byte count, and
    // pings and closes, which do not. Its copy of self keeps the session alive during the write.
    auto done = [self = shared_from_this()](beast::error_code ec, size_t = 0) { self->onWritten(ec); };
    switch (out.kind) {
      case Kind::text:
      case Kind::binary:
        ws_.text(out.kind == Kind::text);
        ws_.async_write(asio::buffer(out.data), done);
        break;
      case Kind::ping:
        ws_.async_ping({}, [done](beast::error_code ec) { done(ec); });
        break;
      case Kind::close:
        // Set before the close goes out, so that the client's close frame is reported as an answer
        // to the server's.
        serverClosing_ = true;
        ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(out.code), out.data),
                        [done](beast::error_code ec) { done(ec); });
        break;
      case Kind::prepared:
        // Whole frames straight to the connection, beside the stream: it writes nothing else
        // meanwhile (one write in flight), and with no context a later message of its own does
        // not refer back to these.
        ++hub_.preparedWrites;
        asio::async_write(ws_.next_layer(), asio::buffer(out.prepared->compressedFrames()), done);
        break;
      // Not reached, since enqueue acts on a drop without queueing it.
      case Kind::drop:
        break;
    }
  }

  void onWritten(beast::error_code ec) {
    writing_ = false;
    // The finished entry must go before flush looks at the front again, or it would be sent twice.
    if (!outbox_.empty()) outbox_.pop_front();
    if (ec) return end();
    flush();
  }

  void end() {
    // A failing read and a failing write can both arrive here; the flag makes sure that the
    // delegate hears socketEnded once.
    if (ended_) return;
    ended_ = true;
    hub_.sessions.erase(id_);
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ignored);
    // Closing makes the pending operations complete with an error, which releases their hold on
    // the session.
    beast::get_lowest_layer(ws_).close(ignored);
    delegate_.socketEnded(id_);
  }

  websocket::stream<tcp::socket> ws_;
  size_t id_;
  http::request<http::string_body> request_;
  SocketHub& hub_;
  HttpServerDelegate& delegate_;
  beast::flat_buffer buffer_;
  // While writing_ is true, the front entry is the one being written.
  std::deque<Out> outbox_;
  bool accepted_ = false;
  bool writing_ = false;
  bool ended_ = false;
  bool serverClosing_ = false;
  bool writesPrepared_ = false;
};

// Copies the request into the form the delegate gets. Headers go in one by one, so repeated names
// and their order survive. The client port is not filled in here; onRequest adds it for plain
// requests.
RecordedRequest recordOf(const http::request<http::string_body>& request) {
  RecordedRequest record;
  record.method = std::string(request.method_string());
  record.target = std::string(request.target());
  for (const auto& field : request) {
    record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  record.body = request.body();
  return record;
}

// One accepted TCP connection. It goes from readHeader through onHeader, readBody and onRequest to
// deliver, and back to readHeader when the connection is kept. After an accepted upgrade no
// operation is left pending, so the session goes away.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, HttpServerDelegate& delegate, SocketHub& hub)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), delegate_(delegate), hub_(hub) {}

  void start() {
    // Not possible in the constructor, since shared_from_this needs an owning shared pointer to
    // exist already.
    hub_.addHttp(shared_from_this());
    readHeader();
  }

  // Closes the connection when it waits for a next request and has none of it yet. Returns
  // false while an answer is still being written (the connection may turn idle right after).
  bool closeIfIdle() {
    if (writing_) return false;
    // Bytes in the buffer mean that a next request has begun, so the connection is left alone.
    if (idle_ && buffer_.size() == 0) close();
    return true;
  }

  // Sends up to `bytes` more of a held body; the connection closes once all of it went out.
  void releaseHeld(size_t bytes) {
    // What cannot be sent yet is added up for later. SIZE_MAX stands for the whole rest, so the
    // sum stops there: SIZE_MAX plus 10 would otherwise wrap around to 9.
    if (!holding_ || writing_) {
      pendingRelease_ = pendingRelease_ > SIZE_MAX - bytes ? SIZE_MAX : pendingRelease_ + bytes;
      return;
    }
    // With 100 bytes held, releasing 30 sends those and leaves 70. A count of 0 still starts an
    // empty write, whose completion closes the connection if nothing is held.
    const size_t count = std::min(bytes, held_.size());
    out_ = held_.substr(0, count);
    held_.erase(0, count);
    writing_ = true;
    asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      if (ec || self->held_.empty()) {
        self->holding_ = false;
        return self->close();
      }
      if (self->pendingRelease_ > 0) {
        const size_t next = self->pendingRelease_;
        // Cleared before the call, or the same bytes would be released again after the next write.
        self->pendingRelease_ = 0;
        self->releaseHeld(next);
      }
    });
  }

 private:
  void readHeader() {
    idle_ = true;
    // A Beast parser takes a single message, so each request gets a new one. The buffer stays,
    // since it may already hold the start of that request.
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    idle_ = false;
    if (ec) return close();
    const auto& request = parser_->get();
    // Such a client may wait for this line before it sends the body, so the line has to go out
    // before the body is read.
    if (beast::iequals(request[http::field::expect], "100-continue")) {
      continueLine_ = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(socket_, asio::buffer(continueLine_),
                        [self = shared_from_this()](beast::error_code ec, size_t) {
                          if (ec) return self->close();
                          self->readBody();
                        });
      return;
    }
    readBody();
  }

  void readBody() {
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->onRequest(ec); });
  }

  void onRequest(beast::error_code ec) {
    if (ec) return close();
    request_ = parser_->release();
    keepAlive_ = request_.keep_alive();
    if (websocket::is_upgrade(request_)) return onUpgrade();
    RecordedRequest record = recordOf(request_);
    beast::error_code endpointError;
    // If the client has already gone, the lookup fails without throwing and the port is 0.
    record.clientPort = socket_.remote_endpoint(endpointError).port();
    plan_ = delegate_.handleHttp(std::move(record));
    if (plan_.closeAfterAnswer) keepAlive_ = false;
    if (plan_.neverAnswer) return holdSilently();
    // Capturing a bare this is enough, because afterDelay either calls the function at once or
    // keeps the session alive in its timer handler.
    afterDelay(plan_.delay, [this] { deliver(); });
  }

  void onUpgrade() {
    // Taken before the delegate is asked, so that the handshake and the later socket go by the
    // same number.
    connection_ = hub_.nextConnection++;
    socketPlan_ = delegate_.handleHandshake(connection_, recordOf(request_));
    if (socketPlan_.silent) return holdSilently();
    afterDelay(socketPlan_.delay, [this] {
      if (socketPlan_.refuseStatus) {
        Response refusal = Response::json(*socketPlan_.refuseStatus, "");
        refusal.contentType.clear();
        // Starts from a default plan, so that deliver sends a plain answer and closes after it.
        plan_ = Plan{};
        plan_.response = refusal;
        keepAlive_ = false;
        delegate_.socketEnded(connection_);
        return deliver();
      }
      // From here on the socket belongs to the new session, and socket_ must not be used any more.
      auto session = std::make_shared<WsSession>(std::move(socket_), connection_, std::move(request_), hub_, delegate_);
      session->start(std::move(socketPlan_.initialFrames), socketPlan_.serverNoContextTakeover);
    });
  }

  template <typename Fn>
  void afterDelay(std::chrono::milliseconds delay, Fn fn) {
    if (delay.count() <= 0) return fn();
    timer_.expires_after(delay);
    timer_.async_wait([self = shared_from_this(), fn](beast::error_code ec) {
      // A cancelled wait arrives with an error and must not run the step.
      if (!ec) fn();
    });
  }

  // Holds the connection open without answering until the client goes away or the server stops.
  void holdSilently() {
    // A wait that never expires; its handler owns the session until watchForClose cancels the
    // timer.
    timer_.expires_at(asio::steady_timer::time_point::max());
    timer_.async_wait([self = shared_from_this()](beast::error_code) {});
    watchForClose();
  }

  void watchForClose() {
    // What the client sends is read and thrown away; the read serves to notice the end of the
    // connection as an error.
    socket_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        self->timer_.cancel();
        self->close();
        // The number is set for upgrade requests only, so the delegate hears of handshakes left
        // unanswered but not of plain requests.
        if (self->connection_ != 0) self->delegate_.socketEnded(self->connection_);
        return;
      }
      self->watchForClose();
    });
  }

  void deliver() {
    // The order decides when a plan sets several of these: dropping wins over an endless body, and
    // that over a held one. Truncation applies to the plain answer only.
    if (plan_.dropConnection) return close();
    if (plan_.endlessBody) return streamEndlessly();
    if (plan_.heldBody) return deliverHeld();
    out_ = serialize(plan_.response, keepAlive_, plan_.truncateBody);
    writing_ = true;
    asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      if (ec || self->plan_.truncateBody || !self->keepAlive_) return self->close();
      self->readHeader();
    });
  }

  // The head and the first bytes of the body; the rest waits for `releaseHeld`.
  void deliverHeld() {
    const std::string whole = serialize(plan_.response, false, false);
    // The body is the end of the serialized text. With an 80-byte head, a 100-byte body and 30
    // bytes to send at once, the body starts at 80, the first write is 110 bytes and 70 are held.
    const size_t bodyStart = whole.size() - plan_.response.body.size();
    const size_t first = bodyStart + std::min(*plan_.heldBody, plan_.response.body.size());
    held_ = whole.substr(first);
    holding_ = true;
    hub_.held.push_back(shared_from_this());
    out_ = whole.substr(0, first);
    // Set while the head goes out, so that a release arriving now is stored in pendingRelease_ and
    // taken up by the handler below.
    writing_ = true;
    asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      if (ec) {
        self->holding_ = false;
        return self->close();
      }
      const size_t next = self->pendingRelease_;
      self->pendingRelease_ = 0;
      // If the whole body went out at once, this empty release is what closes the connection.
      if (self->held_.empty() || next > 0) self->releaseHeld(next);
    });
    // The pending read keeps the connection alive while it waits, and ends it when the client goes.
    watchForClose();
  }

  // A chunked answer that never ends: the head, then the same chunk again after each write,
  // until the client hangs up or the server stops.
  void streamEndlessly() {
    std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n";
    if (!plan_.response.contentType.empty()) head += "Content-Type: " + plan_.response.contentType + "\r\n";
    for (const auto& [name, value] : plan_.response.headers) head += name + ": " + value + "\r\n";
    out_ = head + "\r\n";
    const std::string data(64 * 1024, 'x');
    // The chunk size is written in hexadecimal: 10000 is 65536, the length of the data. A
    // different length needs a different size line.
    chunk_ = "10000\r\n" + data + "\r\n";
    // Not cleared while the chunks flow, so closeIfIdle reports the connection as busy.
    writing_ = true;
    asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->close();
      self->writeChunk();
    });
  }

  void writeChunk() {
    asio::async_write(socket_, asio::buffer(chunk_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->close();
      self->writeChunk();
    });
  }

  void close() {
    beast::error_code ignored;
    // Errors are ignored because the client may have closed first, or the socket may be closed
    // already.
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  // Must be declared before timer_, which is built from this socket's executor.
  tcp::socket socket_;
  asio::steady_timer timer_;
  HttpServerDelegate& delegate_;
  SocketHub& hub_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::request<http::string_body> request_;
  std::string continueLine_;
  std::string held_;  // what a held answer has not sent yet
  bool holding_ = false;
  size_t pendingRelease_ = 0;
  std::string chunk_;
  // Holds the bytes of the write in flight, so it must not change until that write completes.
  std::string out_;
  std::array<char, 512> scratch_{};
  Plan plan_;
  SocketPlan socketPlan_;
  size_t connection_ = 0;
  bool keepAlive_ = true;
  bool idle_ = false;
  bool writing_ = false;
};

void acceptNext(tcp::acceptor& acceptor, HttpServerDelegate& delegate, SocketHub& hub) {
  acceptor.async_accept([&acceptor, &delegate, &hub](beast::error_code ec, tcp::socket socket) {
    if (ec) return;  // the acceptor was closed
    beast::error_code ignored;
    // Small frames and answers go out at once instead of waiting to be joined with later ones.
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), delegate, hub)->start();
    // Each accept takes a single connection, so the next one has to be asked for here.
    acceptNext(acceptor, delegate, hub);
  });
}

}  // namespace

struct HttpServer::State {
  // Declared first and so destroyed last. Sessions owned by pending handlers die with it, after
  // the hub is gone, so their destructors must not use the hub.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  SocketHub hub;
  std::thread thread;
  uint16_t port = 0;
};

HttpServer::HttpServer(HttpServerDelegate& delegate) : delegate_(delegate) {}

HttpServer::~HttpServer() { stop(); }

uint16_t HttpServer::start(uint16_t port) {
  // A running server keeps its port; the argument is then ignored.
  if (state_) return state_->port;
  auto state = std::make_unique<State>();
  beast::error_code ec;
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  state->acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if the ones before it succeeded, so ec keeps the first error. After the
  // throw state_ is still empty and start can be tried again.
  if (!ec) state->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) state->acceptor.bind(endpoint, ec);
  if (!ec) state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("local service cannot listen on 127.0.0.1: " + ec.message());
  // Read back from the socket, because port 0 lets the system choose.
  state->port = state->acceptor.local_endpoint().port();
  // Must come before the thread starts: run() returns at once when there is no work.
  acceptNext(state->acceptor, delegate_, state->hub);
  state->thread = std::thread([io = &state->io] { io->run(); });
  state_ = std::move(state);
  return state_->port;
}

void HttpServer::stop() {
  if (!state_) return;
  // Queued work is abandoned, not finished, and open sockets get no socketEnded. Call this from
  // outside the I/O thread, which cannot join itself.
  state_->io.stop();
  if (state_->thread.joinable()) state_->thread.join();
  // Destroying the io_context destroys the pending handlers and with them every session,
  // which closes its socket.
  state_.reset();
}

void HttpServer::socketSend(size_t connection, std::string data, bool binary) {
  if (!state_) return;
  // Returns before anything is sent. The handler owns the data and each matching session gets its
  // own copy.
  asio::post(state_->io, [hub = &state_->hub, connection, data = std::move(data), binary] {
    hub->forEach(connection, [&](WsSession& session) {
      session.enqueue(WsSession::Out{binary ? WsSession::Kind::binary : WsSession::Kind::text, data});
    });
  });
}

namespace {

// Closes idle connections; while answers are still being written it looks again after their
// completions have run (a client may already hold the whole answer and reuse the connection).
void closeIdleRound(asio::io_context& io, SocketHub& hub, std::promise<void>& done, int roundsLeft) {
  bool settled = true;
  for (auto& weak : hub.httpSessions) {
    // closeIfIdle stands before settled so that it is called for each session; the other way
    // round, one busy session would shield those after it.
    if (auto session = weak.lock()) settled = session->closeIfIdle() && settled;
  }
  if (settled || roundsLeft == 0) return done.set_value();
  // Posting instead of looping lets write completions run between two rounds.
  asio::post(io, [&io, &hub, &done, roundsLeft] { closeIdleRound(io, hub, done, roundsLeft - 1); });
}

}  // namespace

void HttpServer::closeIdleConnections() {
  if (!state_) return;
  if (state_->io.get_executor().running_in_this_thread()) {
    // Asked from a route's own handler: one round, without waiting for ourselves.
    for (auto& weak : state_->hub.httpSessions) {
      if (auto session = weak.lock()) session->closeIfIdle();
    }
    return;
  }
  // The handlers refer to this local promise, which stays valid because the function waits below.
  // The round limit makes the wait end even if some answer never does.
  std::promise<void> done;
  asio::post(state_->io, [io = &state_->io, hub = &state_->hub, &done] { closeIdleRound(*io, *hub, done, 10000); });
  done.get_future().wait();
}

void HttpServer::releaseHeldBodies(size_t bytes) {
  if (!state_) return;
  // The wait below would block for good on the I/O thread, which has to run the handler, so
  // delegate methods must not call this.
  std::promise<void> done;
  asio::post(state_->io, [hub = &state_->hub, bytes, &done] {
    std::erase_if(hub->held, [](const auto& weak) { return weak.expired(); });
    for (auto& weak : hub->held) {
      if (auto session = weak.lock()) session->releaseHeld(bytes);
    }
    done.set_value();
  });
  done.get_future().wait();
}

void HttpServer::socketSendAll(size_t connection, std::vector<std::string> texts) {
  if (!state_) return;
  // One handler queues all the texts, so no other operation can put a frame between them.
  asio::post(state_->io, [hub = &state_->hub, connection, texts = std::move(texts)] {
    hub->forEach(connection, [&](WsSession& session) {
      for (const auto& text : texts) session.enqueue(WsSession::Out{WsSession::Kind::text, text});
    });
  });
}

// The counter is atomic and can be read from outside the I/O thread. It belongs to the running
// state, so it starts from 0 after a restart.
size_t HttpServer::preparedWrites() const { return state_ ? state_->hub.preparedWrites.load() : 0; }

void HttpServer::socketSendPrepared(size_t connection, std::shared_ptr<const PreparedSocketTexts> prepared) {
  if (!state_ || !prepared) return;
  asio::post(state_->io, [hub = &state_->hub, connection, prepared = std::move(prepared)] {
    // The sockets share one batch, so it is not copied for each of them.
    hub->forEach(connection, [&](WsSession& session) { session.enqueuePrepared(prepared); });
  });
}

void HttpServer::socketClose(size_t connection, uint16_t code, std::string reason) {
  if (!state_) return;
  asio::post(state_->io, [hub = &state_->hub, connection, code, reason = std::move(reason)] {
    hub->forEach(connection, [&](WsSession& session) {
      // Queued like a message, so frames asked for earlier go out before the close.
      session.enqueue(WsSession::Out{WsSession::Kind::close, reason, code});
    });
  });
}

void HttpServer::socketDrop(size_t connection) {
  if (!state_) return;
  asio::post(state_->io, [hub = &state_->hub, connection] {
    hub->forEach(connection, [](WsSession& session) { session.enqueue(WsSession::Out{WsSession::Kind::drop, {}}); });
  });
}

void HttpServer::socketPing(size_t connection) {
  if (!state_) return;
  asio::post(state_->io, [hub = &state_->hub, connection] {
    // The client's answer comes back through the control callback as socketPong.
    hub->forEach(connection, [](WsSession& session) { session.enqueue(WsSession::Out{WsSession::Kind::ping, {}}); });
  });
}

}  // namespace wombat::local_service

#include "tools/local_service/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <stdexcept>
#include <thread>

namespace wombat::local_service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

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
  const size_t announced = truncate && response.body.empty() ? 1 : response.body.size();
  head += "Content-Length: " + std::to_string(announced) + "\r\n";
  head += keepAlive && !truncate ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  head += truncate ? response.body.substr(0, response.body.size() / 2) : response.body;
  return head;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, HttpServerDelegate& delegate)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), delegate_(delegate) {}

  void start() { readHeader(); }

 private:
  void readHeader() {
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    if (ec) return close();
    const auto& request = parser_->get();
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
    auto request = parser_->release();
    keepAlive_ = request.keep_alive();
    RecordedRequest record;
    record.method = std::string(request.method_string());
    record.target = std::string(request.target());
    for (const auto& field : request) {
      record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    record.body = std::move(request.body());
    plan_ = delegate_.handleHttp(std::move(record));
    if (plan_.neverAnswer) {
      // Hold the connection open until the client goes away or the server stops.
      timer_.expires_at(asio::steady_timer::time_point::max());
      timer_.async_wait([self = shared_from_this()](beast::error_code) {});
      watchForClose();
      return;
    }
    if (plan_.delay.count() > 0) {
      timer_.expires_after(plan_.delay);
      timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->deliver();
      });
      return;
    }
    deliver();
  }

  // While silent, a read that ends tells that the client has gone; the timer is then released.
  void watchForClose() {
    socket_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        self->timer_.cancel();
        self->close();
        return;
      }
      self->watchForClose();
    });
  }

  void deliver() {
    if (plan_.dropConnection) return close();
    out_ = serialize(plan_.response, keepAlive_, plan_.truncateBody);
    asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec || self->plan_.truncateBody || !self->keepAlive_) return self->close();
      self->readHeader();
    });
  }

  void close() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  HttpServerDelegate& delegate_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string continueLine_;
  std::string out_;
  std::array<char, 512> scratch_{};
  Plan plan_;
  bool keepAlive_ = true;
};

}  // namespace

struct HttpServer::State {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::thread thread;
  uint16_t port = 0;
};

HttpServer::HttpServer(HttpServerDelegate& delegate) : delegate_(delegate) {}

HttpServer::~HttpServer() { stop(); }

namespace {

void acceptNext(tcp::acceptor& acceptor, HttpServerDelegate& delegate) {
  acceptor.async_accept([&acceptor, &delegate](beast::error_code ec, tcp::socket socket) {
    if (ec) return;  // the acceptor was closed
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), delegate)->start();
    acceptNext(acceptor, delegate);
  });
}

}  // namespace

uint16_t HttpServer::start() {
  if (state_) return state_->port;
  auto state = std::make_unique<State>();
  beast::error_code ec;
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) state->acceptor.bind(endpoint, ec);
  if (!ec) state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("local service cannot listen on 127.0.0.1: " + ec.message());
  state->port = state->acceptor.local_endpoint().port();
  acceptNext(state->acceptor, delegate_);
  state->thread = std::thread([io = &state->io] { io->run(); });
  state_ = std::move(state);
  return state_->port;
}

void HttpServer::stop() {
  if (!state_) return;
  state_->io.stop();
  if (state_->thread.joinable()) state_->thread.join();
  // Destroying the io_context destroys the pending handlers and with them every session,
  // which closes its socket.
  state_.reset();
}

}  // namespace wombat::local_service

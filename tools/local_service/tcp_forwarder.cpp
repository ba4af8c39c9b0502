/*
 * Relays bytes between clients on a loopback port and a target port, with one thread for accepting
 * and one more per connection. acceptLoop() makes a Link for each client and runs pump() on it,
 * while the public calls steer running pumps through the Link's atomic flags. The mutex guards the
 * list of links. One byte in the wake pipe ends the polls of all threads, which the destructor
 * relies on.
 */
#include "tools/local_service/tcp_forwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace wombat::local_service {

// Shared by links_ and the pump thread, so the descriptors stay open, and their numbers cannot be
// reused, until both have let go.
struct TcpForwarder::Link {
  int client = -1;
  int server = -1;
  int wake = -1;  // read end of the forwarder's wake pipe
  std::atomic<bool> silent{false};
  // Holds TCP open when either side ends, until the forwarder stops.
  std::atomic<bool> hijacked{false};
  std::atomic<bool>* stopping = nullptr;
  ~Link() {
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
  }
};

namespace {

// Port 0 in the zeroed address lets the kernel choose a free port, which getsockname() reads back.
// On failure it returns -1 and leaves port unchanged.
int listenOnLoopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

int connectToLoopback(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// send() may take part of the data: of 16384 bytes it might take 10000, and the next round sends
// the other 6384. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TcpForwarder::TcpForwarder(std::uint16_t targetPort) : targetPort_(targetPort) {
  listener_ = listenOnLoopback(port_);
  if (::pipe2(wakePipe_, O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpForwarder::~TcpForwarder() {
  stopping_ = true;
  // Nobody reads this byte, so the pipe stays readable and wakes the acceptor and each pump.
  if (wakePipe_[1] >= 0) (void)!::write(wakePipe_[1], "x", 1);
  // The acceptor goes first, because it adds to threads_ while it runs.
  acceptor_.join();
  for (auto& thread : threads_) thread.join();
  links_.clear();
  for (int fd : {listener_, wakePipe_[0], wakePipe_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void TcpForwarder::silenceOpenConnections() {
  std::lock_guard lock(mutex_);
  for (auto& link : links_) link->silent = true;
}

void TcpForwarder::hijackOpenConnections(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  for (auto& link : links_) {
    // Both flags are set before sending: a client that closes as soon as it has the bytes must
    // already count as hijacked.
    link->silent = true;
    link->hijacked = true;
    sendAll(link->client, bytes.data(), bytes.size());
  }
}

std::size_t TcpForwarder::connectionCount() const {
  // Ended connections still count, since links_ is emptied only in the destructor.
  std::lock_guard lock(mutex_);
  return links_.size();
}

void TcpForwarder::acceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    auto link = std::make_shared<Link>();
    link->client = client;
    link->server = connectToLoopback(targetPort_);
    link->wake = wakePipe_[0];
    link->stopping = &stopping_;
    // Dropping the link closes the client's socket, so an unreachable target shows as a closed
    // connection.
    if (link->server < 0) continue;
    std::lock_guard lock(mutex_);
    links_.push_back(link);
    threads_.emplace_back([link] { pump(link); });
  }
}

void TcpForwarder::pump(std::shared_ptr<Link> link) {
  // Whichever side ends, the other sees the end too.
  struct Shutdown {
    Link& link;
    ~Shutdown() {
      ::shutdown(link.client, SHUT_RDWR);
      ::shutdown(link.server, SHUT_RDWR);
    }
  } shutdown{*link};
  char buffer[16384];
  pollfd fds[3] = {{link->client, POLLIN, 0}, {link->server, POLLIN, 0}, {link->wake, POLLIN, 0}};
  while (!*link->stopping) {
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents & POLLIN) return;
    // Index 0 is the client and 1 the server, so 1 - i is the opposite side.
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 && link->hijacked) {
        fds[i].fd = -1;  // poll skips it from now on; the socket itself stays open
        continue;
      }
      if (n <= 0) return;
      // A silenced link swallows what arrives, as a route that lost its far side would.
      if (!link->silent && !sendAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n))) return;
    }
  }
}

}  // namespace wombat::local_service

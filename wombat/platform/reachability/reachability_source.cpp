/*
 * Turns the kernel's notices of network changes into reachability states and reports them on the
 * main queue. A notice only says that something changed; the state itself comes from probing for a
 * route to the watched addresses. The netlink source does this on its own thread, which sleeps in
 * poll until a notice or a stop request arrives. The manual source has no thread and reports
 * whatever state it is given. In both, a report still queued when listening stops is dropped when
 * its turn comes.
 */
#include "wombat/platform/reachability/reachability_source.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::reachability {

namespace {

/// Whether the kernel has a route to `address`: connecting a UDP socket picks a route and
/// sends nothing.
bool hasRouteTo(const std::string& address) {
  // Large enough and suitably aligned for either address family, so both pointers below can view
  // the same storage.
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(443);
    length = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    family = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(443);
    length = sizeof(sockaddr_in6);
  } else {
    // A text that is not a numeric address counts as having no route; no name lookup is tried.
    return false;
  }
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool routed = ::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0;
  ::close(fd);
  return routed;
}

// One routable address is enough, so a host with only IPv4 or only IPv6 still counts as reachable.
// An empty list gives notReachable.
NetworkState probe(const std::vector<std::string>& addresses) {
  for (const auto& address : addresses) {
    if (hasRouteTo(address)) return NetworkState::reachableViaWiredOrWiFi;
  }
  return NetworkState::notReachable;
}

void report(runloop::MainQueue& queue, const std::shared_ptr<ReachabilitySource::Listener>& listener,
            const std::shared_ptr<std::atomic<bool>>& listening, NetworkState state) {
  // The task shares ownership of the listener and the flag, so it does not need the source to be
  // alive. The flag is read when the task runs, not when it is posted, which silences reports
  // already queued at a stop.
  queue.post([listener, listening, state] {
    if (listening->load() && *listener) (*listener)(state);
  });
}

}  // namespace

std::vector<std::string> NetlinkReachabilitySource::defaultAddresses() { return {"1.1.1.1", "2606:4700:4700::1111"}; }

std::unique_ptr<NetlinkReachabilitySource> NetlinkReachabilitySource::create(std::vector<std::string> addresses,
                                                                             std::string* why) {
  // Non-blocking, so that the drain loop in run ends when the socket is empty instead of waiting
  // there.
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) {
    if (why) *why = std::string("rtnetlink socket: ") + std::strerror(errno);
    return nullptr;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    if (why) *why = std::string("rtnetlink bind: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // Lets stopListening interrupt a poll that has no timeout.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    if (why) *why = std::string("eventfd: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<NetlinkReachabilitySource>(new NetlinkReachabilitySource(fd, wake, std::move(addresses)));
}

NetlinkReachabilitySource::NetlinkReachabilitySource(int netlinkFd, int wakeFd, std::vector<std::string> addresses)
    : netlinkFd_(netlinkFd),
      wakeFd_(wakeFd),
      addresses_(std::move(addresses)),
      listening_(std::make_shared<std::atomic<bool>>(false)),
      listener_(std::make_shared<Listener>()) {}

NetlinkReachabilitySource::~NetlinkReachabilitySource() {
  // The thread uses both descriptors, so it has to be joined before they are closed.
  stopListening();
  ::close(netlinkFd_);
  ::close(wakeFd_);
}

bool NetlinkReachabilitySource::startListening(Listener listener) {
  // One thread at a time: a second start while the first is in place is refused and leaves the
  // current listener untouched.
  if (thread_.joinable()) return false;
  listener_ = std::make_shared<Listener>(std::move(listener));
  listening_ = std::make_shared<std::atomic<bool>>(true);
  // Taken here, on the thread that listens: the first use of the shared queue makes it, and binds
  // it to the thread that used it, which must never be this source's own.
  queue_ = runloop::MainQueue::sharedPtr();
  thread_ = std::thread([this] { run(); });
  return true;
}

void NetlinkReachabilitySource::stopListening() {
  // Cleared before the wake-up, so the reports are silenced even while the thread is still
  // finishing a probe.
  listening_->store(false);
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  // An eventfd takes an eight-byte count. Without this write the join below could wait until the
  // next network change.
  [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
  thread_.join();
}

NetworkState NetlinkReachabilitySource::currentState() const { return probe(addresses_); }

void NetlinkReachabilitySource::run() {
  const auto listener = listener_;
  const auto listening = listening_;
  // The socket was bound in create, so a change during this first probe is already queued and is
  // picked up by the loop.
  NetworkState last = probe(addresses_);
  report(*queue_, listener, listening, last);
  char buffer[16384];
  while (listening->load()) {
    pollfd fds[2] = {{netlinkFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      // A signal interrupted the wait; nothing is lost by polling again.
      if (errno == EINTR) continue;
      break;
    }
    // A stop request goes first, even when network notices are waiting too.
    if (fds[1].revents != 0) break;
    bool changed = false;
    // Drain every queued notification; one probe answers them all.
    for (;;) {
      const ssize_t n = ::recv(netlinkFd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        changed = true;
        continue;
      }
      // An overrun (ENOBUFS) means changes were missed: probe anyway.
      if (n < 0 && errno == ENOBUFS) {
        changed = true;
        continue;
      }
      // Usually the socket is just empty by now.
      break;
    }
    if (!changed) continue;
    const NetworkState now = probe(addresses_);
    // Many notices leave the result as it was, such as a new address beside a working route, and
    // those are not reported.
    if (now != last) {
      last = now;
      report(*queue_, listener, listening, now);
    }
  }
}

ManualReachabilitySource::ManualReachabilitySource(NetworkState initial) : state_(initial) {}

bool ManualReachabilitySource::startListening(Listener listener) {
  std::lock_guard lock(mutex_);
  // The source holds the only lasting reference, and queued reports hold weak ones. Starting again
  // therefore also drops reports meant for the previous listener.
  listener_ = std::make_shared<Listener>(std::move(listener));
  runloop::MainQueue::shared().post([weak = std::weak_ptr<Listener>(listener_), state = state_] {
    // The locked pointer keeps the listener alive during its own call, even if it stops the
    // source. The mutex is not held here, so the listener may call back into the source.
    if (auto l = weak.lock()) (*l)(state);
  });
  return true;
}

void ManualReachabilitySource::stopListening() {
  std::lock_guard lock(mutex_);
  // Releasing the listener makes the weak pointers in queued reports expire, so those reports do
  // nothing.
  listener_.reset();
}

NetworkState ManualReachabilitySource::currentState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void ManualReachabilitySource::set(NetworkState state) {
  std::lock_guard lock(mutex_);
  state_ = state;
  if (!listener_) return;
  // Each report carries the state it was posted with, so two quick changes arrive as two reports
  // in order, while currentState already gives the latest.
  runloop::MainQueue::shared().post([weak = std::weak_ptr<Listener>(listener_), state] {
    if (auto l = weak.lock()) (*l)(state);
  });
}

}  // namespace wombat::reachability

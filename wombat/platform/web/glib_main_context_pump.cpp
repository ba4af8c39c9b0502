#include "wombat/platform/web/glib_main_context_pump.h"

#include <glib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wombat::web {

// What the main thread and the waiting thread share: the descriptors of one round to wait on.
struct GlibMainContextPump::Shared {
  GMainContext* context = nullptr;
  int stopFd = -1;
  gint priority = 0;
  std::vector<GPollFD> fds;  // main thread only

  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  bool roundPending = false;  // a round waits for the waiting thread
  std::vector<pollfd> waitFds;
  int waitTimeout = -1;

  ~Shared() {
    if (stopFd >= 0) ::close(stopFd);
  }
};

namespace {

std::mutex registryMutex;
std::weak_ptr<GlibMainContextPump>& registry() {
  static std::weak_ptr<GlibMainContextPump> pump;
  return pump;
}

}  // namespace

std::shared_ptr<GlibMainContextPump> GlibMainContextPump::forQueue(runloop::MainQueue& queue) {
  std::lock_guard lock(registryMutex);
  auto pump = registry().lock();
  if (pump && &pump->queue() == &queue) return pump;
  pump = std::make_shared<GlibMainContextPump>(queue);
  registry() = pump;
  return pump;
}

GlibMainContextPump::GlibMainContextPump(runloop::MainQueue& queue) : queue_(queue), shared_(std::make_shared<Shared>()) {
  shared_->context = g_main_context_default();
  g_main_context_acquire(shared_->context);
  shared_->stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  shared_->fds.resize(16);

  // The waiting thread holds only what it shares and the queue; it ends at the pump's stop.
  std::thread([queue = &queue_, this, shared = shared_] {
    std::unique_lock lock(shared->mutex);
    while (true) {
      shared->changed.wait(lock, [&] { return shared->stopping || shared->roundPending; });
      if (shared->stopping) break;
      std::vector<pollfd> fds = shared->waitFds;
      const int timeout = shared->waitTimeout;
      lock.unlock();
      fds.push_back(pollfd{shared->stopFd, POLLIN, 0});
      int ready = 0;
      do {
        ready = ::poll(fds.data(), fds.size(), timeout);
      } while (ready < 0 && errno == EINTR);
      fds.pop_back();
      lock.lock();
      if (shared->stopping) break;
      shared->waitFds = std::move(fds);
      shared->roundPending = false;
      // A round that comes after the pump has stopped does nothing; `this` is alive otherwise.
      queue->post([this, weak = std::weak_ptr<Shared>(shared)] {
        auto alive = weak.lock();
        if (alive && !alive->stopping) endRound(alive);
      });
    }
  }).detach();
  queue_.post([this, weak = std::weak_ptr<Shared>(shared_)] {
    auto alive = weak.lock();
    if (alive && !alive->stopping) beginRound();
  });
}

GlibMainContextPump::~GlibMainContextPump() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(shared_->stopFd, &one, sizeof one);
  g_main_context_release(shared_->context);
}

void GlibMainContextPump::wake() { g_main_context_wakeup(shared_->context); }

void GlibMainContextPump::beginRound() {
  Shared& shared = *shared_;
  g_main_context_prepare(shared.context, &shared.priority);
  gint timeout = -1;
  gint count = g_main_context_query(shared.context, shared.priority, &timeout, shared.fds.data(),
                                    static_cast<gint>(shared.fds.size()));
  if (count > static_cast<gint>(shared.fds.size())) {
    shared.fds.resize(static_cast<std::size_t>(count));
    count = g_main_context_query(shared.context, shared.priority, &timeout, shared.fds.data(), count);
  }
  shared.fds.resize(static_cast<std::size_t>(count));
  std::vector<pollfd> waitFds;
  waitFds.reserve(shared.fds.size());
  for (const GPollFD& fd : shared.fds) waitFds.push_back(pollfd{fd.fd, static_cast<short>(fd.events), 0});
  {
    std::lock_guard lock(shared.mutex);
    shared.waitFds = std::move(waitFds);
    shared.waitTimeout = timeout;
    shared.roundPending = true;
  }
  shared.changed.notify_all();
}

void GlibMainContextPump::endRound(std::shared_ptr<Shared> alive) {
  Shared& shared = *alive;
  {
    std::lock_guard lock(shared.mutex);
    for (std::size_t i = 0; i < shared.fds.size() && i < shared.waitFds.size(); ++i) {
      shared.fds[i].revents = static_cast<gushort>(shared.waitFds[i].revents);
    }
  }
  if (g_main_context_check(shared.context, shared.priority, shared.fds.data(), static_cast<gint>(shared.fds.size()))) {
    g_main_context_dispatch(shared.context);
  }
  // A dispatch may have ended the pump (a callback released the last engine); then `this` is gone.
  if (!shared.stopping) beginRound();
}

}  // namespace wombat::web

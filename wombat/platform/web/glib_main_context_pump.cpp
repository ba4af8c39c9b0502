#include "wombat/platform/web/glib_main_context_pump.h"

#include <glib.h>

#include <map>
#include <mutex>
#include <vector>

namespace wombat::web {

// One prepared round of the context: the descriptors GLib asked for, what the queue saw on them,
// and the watches and timer that stand for them in the queue.
struct GlibMainContextPump::Round {
  GMainContext* context = nullptr;
  bool prepared = false;
  gint priority = 0;
  std::vector<GPollFD> fds;
  std::map<int, std::uint32_t> seen;          // descriptor -> events the queue reported this round
  std::map<int, runloop::FdWatchId> watches;  // descriptor -> the queue's watch of it
  std::map<int, std::uint32_t> watchedEvents;
  runloop::TimerHandle timeout;
  bool inTurn = false;
  bool ended = false;  // the pump is gone (a dispatch may release it)
};

namespace {

std::mutex registryMutex;
bool hostRuns = false;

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

void GlibMainContextPump::setHostRunsContext(bool runs) {
  hostRuns = runs;
  if (!runs) return;
  std::shared_ptr<GlibMainContextPump> pump;
  {
    std::lock_guard lock(registryMutex);
    pump = registry().lock();
  }
  if (pump) pump->stop();
}

bool GlibMainContextPump::hostRunsContext() { return hostRuns; }

GlibMainContextPump::GlibMainContextPump(runloop::MainQueue& queue) : queue_(queue), round_(std::make_shared<Round>()) {
  round_->context = g_main_context_default();
  if (hostRuns) {
    round_->ended = true;
    return;
  }
  g_main_context_acquire(round_->context);
  hook_ = queue_.addBeforeWait([this] { turn(); });
  // The first round is prepared at the end of the current turn; make sure there is one.
  queue_.post([] {});
}

GlibMainContextPump::~GlibMainContextPump() { stop(); }

void GlibMainContextPump::stop() {
  if (round_->ended) return;
  round_->ended = true;
  queue_.removeBeforeWait(hook_);
  round_->timeout.cancel();
  for (const auto& [fd, watch] : round_->watches) queue_.unwatchFd(watch);
  round_->watches.clear();
  g_main_context_release(round_->context);
}

void GlibMainContextPump::wake() { g_main_context_wakeup(round_->context); }

void GlibMainContextPump::turn() {
  // A dispatch may run a nested queue turn; the outer turn finishes the round.
  std::shared_ptr<Round> round = round_;
  if (round->inTurn || round->ended) return;
  round->inTurn = true;
  if (round->prepared) {
    for (GPollFD& fd : round->fds) {
      auto seen = round->seen.find(fd.fd);
      fd.revents = seen == round->seen.end() ? 0 : static_cast<gushort>(seen->second & fd.events);
    }
    round->prepared = false;
    if (g_main_context_check(round->context, round->priority, round->fds.data(),
                             static_cast<gint>(round->fds.size()))) {
      g_main_context_dispatch(round->context);
    }
  }
  // A dispatch may have released the last engine, and the pump with it: `round` still lives.
  if (round->ended) return;

  g_main_context_prepare(round->context, &round->priority);
  gint timeout = -1;
  round->fds.resize(16);
  gint count = g_main_context_query(round->context, round->priority, &timeout, round->fds.data(),
                                    static_cast<gint>(round->fds.size()));
  if (count > static_cast<gint>(round->fds.size())) {
    round->fds.resize(static_cast<std::size_t>(count));
    count = g_main_context_query(round->context, round->priority, &timeout, round->fds.data(), count);
  }
  round->fds.resize(static_cast<std::size_t>(count));
  round->prepared = true;
  round->seen.clear();

  // Watch exactly the descriptors of this round, with the events GLib asked for.
  std::map<int, std::uint32_t> wanted;
  for (const GPollFD& fd : round->fds) wanted[fd.fd] |= static_cast<std::uint32_t>(fd.events);
  for (auto it = round->watches.begin(); it != round->watches.end();) {
    if (wanted.count(it->first) == 0) {
      queue_.unwatchFd(it->second);
      round->watchedEvents.erase(it->first);
      it = round->watches.erase(it);
    } else {
      ++it;
    }
  }
  std::weak_ptr<Round> weak = round;
  for (const auto& [fd, events] : wanted) {
    auto watch = round->watches.find(fd);
    if (watch != round->watches.end()) {
      if (round->watchedEvents[fd] != events) queue_.updateFd(watch->second, events);
    } else {
      const auto id = queue_.watchFd(fd, events, [weak, fd = fd](std::uint32_t ready) {
        if (auto alive = weak.lock()) alive->seen[fd] |= ready;
      });
      if (id != 0) round->watches.emplace(fd, id);
    }
    round->watchedEvents[fd] = events;
  }

  // GLib's time-out wakes the queue in real time; the turn it ends checks the round.
  round->timeout.cancel();
  if (timeout >= 0) {
    round->timeout =
        queue_.postAtRealTime(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout), [] {});
  }
  round->inTurn = false;
}

}  // namespace wombat::web

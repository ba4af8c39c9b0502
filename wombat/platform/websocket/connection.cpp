/*
 * Runs a connection as a series of numbered generations, one for each session started. `connect()`
 * takes a new generation and hands it to the session; `deliver()` drops events whose generation
 * has passed, so a replaced session falls silent without being waited for. Events that pass go
 * first to `observe()`, which keeps the liveness clock and timer, then to the listeners. The
 * generation and the connected flag are shared under the core's mutex, while the listener list is
 * used without a lock.
 */
#include "wombat/platform/websocket/connection.h"

#include <algorithm>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/websocket/session.h"

namespace wombat::websocket {

namespace detail {

// Clearing the flag and raising the number under one lock means a late `setConnected()` from the
// old session cannot match and mark the new one connected.
std::uint64_t Core::beginGeneration() {
  std::lock_guard lock(mutex);
  connected = false;
  return ++generation;
}

bool Core::isCurrent(std::uint64_t sessionGeneration) {
  std::lock_guard lock(mutex);
  return generation == sessionGeneration;
}

void Core::setConnected(std::uint64_t sessionGeneration, bool value) {
  std::lock_guard lock(mutex);
  if (generation == sessionGeneration) connected = value;
}

void Core::deliver(std::uint64_t sessionGeneration, const Event& event) {
  if (!isCurrent(sessionGeneration)) return;
  if (observer) observer(event);
  // The copy lets a listener add or remove listeners during the loop. The generation is checked
  // again before each call because a listener may itself reconnect, which ends this event for
  // those after it.
  const auto snapshot = listeners;
  for (const auto& entry : snapshot) {
    if (!isCurrent(sessionGeneration)) return;
    if (!entry->removed) entry->listener(event);
  }
}

}  // namespace detail

Connection::Connection(Request request)
    : queue_(runloop::MainQueue::sharedPtr()), request_(std::move(request)), core_(std::make_shared<detail::Core>()) {
  core_->observer = [this](const Event& event) { observe(event); };
}

Connection::~Connection() {
  keepAliveTimer_.cancel();
  core_->beginGeneration();
  // The observer captures `this`, while the core is shared with the session and may outlive the
  // connection.
  core_->observer = nullptr;
  if (session_) session_->abortAndWait();
}

void Connection::connect() {
  if (session_ && session_->isConnecting()) return;
  keepAliveTimer_.cancel();
  if (session_) session_->abort();
  const auto generation = core_->beginGeneration();
  session_ = detail::Session::start(core_, generation, request_, queue_);
}

void Connection::observe(const Event& event) {
  switch (event.kind) {
    case Event::Kind::connected:
      lastHeard_ = queue_->clock().now();
      scheduleKeepAlive();
      break;
    case Event::Kind::disconnected:
      keepAliveTimer_.cancel();
      break;
    default:
      // The pending timer is left alone: when it fires, `checkAlive()` measures the silence from
      // this newer time.
      lastHeard_ = queue_->clock().now();
      break;
  }
}

void Connection::scheduleKeepAlive() {
  keepAliveTimer_.cancel();
  if (!request_.keepAlive) return;
  const auto& keepAlive = *request_.keepAlive;
  const auto silence = queue_->clock().now() - lastHeard_;
  // The next check falls when a ping becomes due; once pings go unanswered, a ping interval
  // later (another ping) or when the peer's time runs out, whichever comes first.
  runloop::Duration delay = keepAlive.pingInterval - silence;
  // With a 20 s ping interval and a 45 s timeout, unbroken silence gives checks at 20 s (ping), 40
  // s (ping, then min(5, 20) = 5 s) and 45 s (given up).
  if (silence >= keepAlive.pingInterval) {
    delay = std::min<runloop::Duration>(keepAlive.idleTimeout - silence, keepAlive.pingInterval);
  }
  delay = std::max<runloop::Duration>(delay, std::chrono::milliseconds(1));
  std::uint64_t generation;
  {
    std::lock_guard lock(core_->mutex);
    generation = core_->generation;
  }
  keepAliveTimer_ = queue_->postAfter(delay, [this, generation] { checkAlive(generation); });
}

void Connection::checkAlive(std::uint64_t generation) {
  if (!session_ || !core_->isCurrent(generation) || !isConnected() || !request_.keepAlive) return;
  const auto silence = queue_->clock().now() - lastHeard_;
  if (silence >= request_.keepAlive->idleTimeout) return giveUpAsDead();
  if (silence >= request_.keepAlive->pingInterval) session_->ping();
  scheduleKeepAlive();
}

void Connection::giveUpAsDead() {
  // A new generation drops whatever the dead session might still post; the listeners then hear
  // of the end from here, as they would of any other abnormal closure.
  const auto generation = core_->beginGeneration();
  session_->abort();
  // Dropped before delivery, so a listener that calls `connect()` from this event starts afresh.
  session_.reset();
  core_->deliver(generation, Event{Event::Kind::disconnected, "timed out", kAbnormalClosure});
}

void Connection::disconnect(std::optional<std::chrono::milliseconds> forceTimeout, std::uint16_t code) {
  if (!session_) return;
  if (isConnected()) {
    // The generation stays, so the session's closing event still reaches the listeners.
    session_->close(code, forceTimeout);
  } else if (session_->isConnecting()) {
    core_->beginGeneration();
    session_->abort();
    session_.reset();
  }
  keepAliveTimer_.cancel();
}

bool Connection::write(std::string text) {
  if (!session_ || !isConnected()) return false;
  session_->write(std::move(text));
  return true;
}

bool Connection::isConnected() const {
  std::lock_guard lock(core_->mutex);
  return core_->connected;
}

bool Connection::isConnecting() const { return session_ && session_->isConnecting(); }

bool Connection::isReadingPaused() const { return session_ && session_->isReadingPaused(); }

Connection::ListenerId Connection::addListener(Listener listener) {
  const auto id = core_->nextListenerId++;
  core_->listeners.push_back(std::make_shared<detail::Core::Entry>(detail::Core::Entry{id, std::move(listener)}));
  return id;
}

void Connection::removeListener(ListenerId id) {
  auto& listeners = core_->listeners;
  for (auto it = listeners.begin(); it != listeners.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->removed = true;
      // A delivery under way may still hold this entry in its copy; the `removed` mark makes it
      // skip the call.
      listeners.erase(it);
      return;
    }
  }
}

}  // namespace wombat::websocket

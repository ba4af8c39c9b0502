#include "wombat/platform/websocket/connection.h"

#include <algorithm>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/websocket/session.h"

namespace wombat::websocket {

namespace detail {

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
  const auto snapshot = listeners;
  for (const auto& entry : snapshot) {
    if (!isCurrent(sessionGeneration)) return;
    if (!entry->removed) entry->listener(event);
  }
}

}  // namespace detail

Connection::Connection(Request request) : request_(std::move(request)), core_(std::make_shared<detail::Core>()) {}

Connection::~Connection() {
  core_->beginGeneration();
  if (session_) session_->abortAndWait();
}

void Connection::connect() {
  // Events are posted to the shared main queue; make sure it exists and belongs to this thread
  // before the I/O thread first asks for it.
  runloop::MainQueue::shared();
  if (session_ && session_->isConnecting()) return;
  if (session_) session_->abort();
  const auto generation = core_->beginGeneration();
  session_ = detail::Session::start(core_, generation, request_);
}

void Connection::disconnect(std::optional<std::chrono::milliseconds> forceTimeout, std::uint16_t code) {
  if (!session_) return;
  if (isConnected()) {
    session_->close(code, forceTimeout);
  } else if (session_->isConnecting()) {
    core_->beginGeneration();
    session_->abort();
    session_.reset();
  }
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
      listeners.erase(it);
      return;
    }
  }
}

}  // namespace wombat::websocket

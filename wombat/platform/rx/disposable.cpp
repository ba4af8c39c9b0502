/*
 * Implements the disposal handles on one shared pattern: change the state under the mutex, move
 * the affected handles or action into locals, and run them after unlocking. Disposal runs
 * arbitrary callbacks that may re-enter the same object, and `std::mutex` is not recursive, so
 * disposing under the lock could deadlock.
 */
#include "wombat/platform/rx/disposable.h"

#include <algorithm>
#include <utility>

namespace wombat::rx {

namespace detail {

void DisposableState::dispose() {
  std::function<void()> action;
  {
    std::lock_guard lock(mutex_);
    if (disposed_) return;
    disposed_ = true;
    // Moving the action out also releases its captures when this call ends, which breaks cycles
    // where the action holds its own handle. A second caller returns at once, even while the first
    // is still running the action.
    action = std::exchange(action_, nullptr);
  }
  if (action) action();
}

bool DisposableState::isDisposed() const {
  std::lock_guard lock(mutex_);
  return disposed_;
}

}  // namespace detail

Disposable Disposable::create(std::function<void()> action) {
  return Disposable(std::make_shared<detail::DisposableState>(std::move(action)));
}

Disposable Disposable::empty() { return Disposable(std::make_shared<detail::DisposableState>(nullptr)); }

void Disposable::disposed(DisposeBag& bag) const { bag.insert(*this); }

void SerialDisposable::set(Disposable next) const {
  Disposable old;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->disposed) {
      old = std::exchange(state_->current, std::move(next));
      next = Disposable();
    }
  }
  // One of the two is always an empty handle here: `next` after a successful swap, `old` when the
  // holder was already disposed.
  old.dispose();
  next.dispose();
}

void SerialDisposable::dispose() const {
  Disposable old;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed) return;
    state_->disposed = true;
    old = std::exchange(state_->current, Disposable());
  }
  old.dispose();
}

bool SerialDisposable::isDisposed() const {
  std::lock_guard lock(state_->mutex);
  return state_->disposed;
}

Disposable SerialDisposable::asDisposable() const {
  return Disposable::create([self = *this] { self.dispose(); });
}

// Keys count up from 0. A disposed group returns the largest `Key` value, which `remove` then
// looks up in an empty map and ignores.
CompositeDisposable::Key CompositeDisposable::add(Disposable d) const {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->disposed) {
      const Key key = state_->nextKey++;
      state_->members.emplace(key, std::move(d));
      return key;
    }
  }
  d.dispose();
  return Key(-1);
}

void CompositeDisposable::remove(Key key) const {
  Disposable removed;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->members.find(key);
    if (it == state_->members.end()) return;
    removed = std::move(it->second);
    state_->members.erase(it);
  }
  removed.dispose();
}

void CompositeDisposable::dispose() const {
  std::map<Key, Disposable> members;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed) return;
    state_->disposed = true;
    members.swap(state_->members);
  }
  // Members end in the order they were added, because the map sorts by the rising keys.
  for (auto& [key, d] : members) d.dispose();
}

bool CompositeDisposable::isDisposed() const {
  std::lock_guard lock(state_->mutex);
  return state_->disposed;
}

Disposable CompositeDisposable::asDisposable() const {
  return Disposable::create([self = *this] { self.dispose(); });
}

DisposeBag::DisposeBag(DisposeBag&& other) noexcept {
  std::lock_guard lock(other.mutex_);
  items_.swap(other.items_);
}

DisposeBag& DisposeBag::operator=(DisposeBag&& other) noexcept {
  if (this == &other) return *this;
  std::vector<Disposable> incoming;
  {
    std::lock_guard lock(other.mutex_);
    incoming.swap(other.items_);
  }
  // The two bag locks are taken one after the other, never together, so opposite moves between two
  // bags cannot deadlock.
  std::vector<Disposable> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(items_);
    items_.swap(incoming);
  }
  for (auto& d : old) d.dispose();
  return *this;
}

void DisposeBag::insert(Disposable d) {
  if (d.isDisposed()) return;
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(d));
  // Doubling the threshold keeps pruning rare: 16 items with 10 still live set it to 20, with 5
  // live it stays at 16.
  if (items_.size() >= pruneAt_) {
    pruneLocked();
    pruneAt_ = std::max<std::size_t>(16, items_.size() * 2);
  }
}

// No disposed flag is set, so a handle inserted by one of these actions stays in the bag.
void DisposeBag::dispose() {
  std::vector<Disposable> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(items_);
  }
  for (auto& d : old) d.dispose();
}

std::size_t DisposeBag::count() {
  std::lock_guard lock(mutex_);
  pruneLocked();
  return items_.size();
}

void DisposeBag::pruneLocked() {
  std::erase_if(items_, [](const Disposable& d) { return d.isDisposed(); });
}

}  // namespace wombat::rx

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace wombat::rx {

class DisposeBag;

namespace detail {

/// The shared state of a disposable: an action that runs at most once. The lock is there because a
/// producer upstream of `observeOnMain` terminates, and so disposes, on its own thread.
class DisposableState {
 public:
  explicit DisposableState(std::function<void()> action) : action_(std::move(action)) {}
  /// Runs the action once (outside the lock, so the action may dispose other things).
  void dispose();
  bool isDisposed() const;

 private:
  mutable std::mutex mutex_;
  bool disposed_ = false;
  std::function<void()> action_;
};

}  // namespace detail

/// A handle that ends a subscription or releases a resource. Copies share one state; disposing
/// twice, or after the subscription finished by itself, does nothing. A default one has nothing
/// to end and counts as disposed. It must not be dropped unnoticed: keep it, put it in a bag, or
/// `detach()` it.
class [[nodiscard]] Disposable {
 public:
  Disposable() = default;
  /// A disposable that runs `action` the first time it is disposed.
  static Disposable create(std::function<void()> action);
  /// A disposable with nothing to release that counts as live until disposed.
  static Disposable empty();

  void dispose() const {
    if (state_) state_->dispose();
  }
  bool isDisposed() const { return !state_ || state_->isDisposed(); }
  /// Hands the subscription to `bag`, which ends it when the bag goes away.
  void disposed(DisposeBag& bag) const;
  /// Drops the handle on purpose: the subscription runs until its stream terminates (at once for
  /// a stream that finishes within the call) or its source goes away.
  void detach() const {}

  const std::shared_ptr<detail::DisposableState>& state() const { return state_; }

 private:
  explicit Disposable(std::shared_ptr<detail::DisposableState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::DisposableState> state_;
};

/// Holds one disposable at a time: setting a new one disposes the old; once disposed, whatever is
/// set later is disposed at once. Copies share one state.
class SerialDisposable {
 public:
  SerialDisposable() : state_(std::make_shared<State>()) {}
  void set(Disposable next) const;
  void dispose() const;
  bool isDisposed() const;
  /// A disposable that disposes this holder.
  Disposable asDisposable() const;

 private:
  struct State {
    std::mutex mutex;
    bool disposed = false;
    Disposable current;
  };
  std::shared_ptr<State> state_;
};

/// A group of disposables disposed together; members can also be removed (and disposed) one by
/// one. Copies share one state.
class CompositeDisposable {
 public:
  using Key = std::uint64_t;
  CompositeDisposable() : state_(std::make_shared<State>()) {}
  /// Adds `d`; when the group is already disposed, disposes `d` at once.
  Key add(Disposable d) const;
  /// Disposes and forgets the member under `key`, if still there.
  void remove(Key key) const;
  void dispose() const;
  bool isDisposed() const;
  Disposable asDisposable() const;

 private:
  struct State {
    std::mutex mutex;
    bool disposed = false;
    Key nextKey = 0;
    std::map<Key, Disposable> members;
  };
  std::shared_ptr<State> state_;
};

/// Owns subscriptions and ends them when it is destroyed or reset. Subscriptions that finished by
/// themselves are dropped, so a long-lived bag does not grow with finished work.
class DisposeBag {
 public:
  DisposeBag() = default;
  ~DisposeBag() { dispose(); }
  DisposeBag(const DisposeBag&) = delete;
  DisposeBag& operator=(const DisposeBag&) = delete;
  /// Replacing a bag ends what the old one held.
  DisposeBag(DisposeBag&& other) noexcept;
  DisposeBag& operator=(DisposeBag&& other) noexcept;

  void insert(Disposable d);
  /// Ends every held subscription; the bag stays usable.
  void dispose();
  /// How many live subscriptions the bag holds.
  std::size_t count();

 private:
  void pruneLocked();

  std::mutex mutex_;
  std::vector<Disposable> items_;
  std::size_t pruneAt_ = 16;
};

}  // namespace wombat::rx

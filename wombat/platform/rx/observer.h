#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "wombat/platform/rx/disposable.h"

namespace wombat::rx {

namespace detail {

/// The three callbacks of a subscriber; any may be empty.
template <class T>
struct ObserverCallbacks {
  std::function<void(const T&)> onNext;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onCompleted;
};

/// One subscriber's end of a subscription. It keeps the stream grammar (values, then at most one
/// termination) and drops its callbacks once stopped, so whatever they hold is released. Only
/// the producer holds it strongly: references from the subscription back to it are weak, so a
/// chain of operators has no reference cycle even while it runs.
///
/// The callbacks sit in an atomic shared pointer: a producer upstream of `observeOnMain` sends and
/// terminates on its own thread while the main thread may stop the same state by disposing.
/// Taking the callbacks out is one atomic exchange, so exactly one side gets them, and a value
/// that is being sent keeps its own reference; nothing else in the state changes after `link`.
template <class T>
class ObserverState {
 public:
  explicit ObserverState(ObserverCallbacks<T> callbacks)
      : callbacks_(std::make_shared<const ObserverCallbacks<T>>(std::move(callbacks))) {}

  void next(const T& value) {
    // The local copy keeps the callback alive even if it ends its own subscription.
    const std::shared_ptr<const ObserverCallbacks<T>> callbacks = callbacks_.load(std::memory_order_acquire);
    if (!callbacks || !callbacks->onNext) return;
    callbacks->onNext(value);
  }

  void error(std::exception_ptr error) {
    auto callbacks = take();
    if (!callbacks) return;
    if (callbacks->onError) callbacks->onError(error);
    finish();
  }

  void completed() {
    auto callbacks = take();
    if (!callbacks) return;
    if (callbacks->onCompleted) callbacks->onCompleted();
    finish();
  }

  /// Stops delivery without a termination (the subscriber disposed).
  void stop() { take(); }

  bool isStopped() const { return !callbacks_.load(std::memory_order_acquire); }

  /// `subscription` is the subscriber's handle, marked disposed once this observer terminated;
  /// `upstream` is what the producer holds, ended on termination even when the subscriber
  /// dropped its handle.
  void link(const Disposable& subscription, const SerialDisposable& upstream) {
    subscription_ = subscription.state();
    upstream_ = upstream;
  }

 private:
  std::shared_ptr<const ObserverCallbacks<T>> take() { return callbacks_.exchange(nullptr, std::memory_order_acq_rel); }

  void finish() {
    const std::shared_ptr<DisposableState> subscription = subscription_.lock();
    const std::optional<SerialDisposable> upstream = upstream_;
    if (subscription) subscription->dispose();
    if (upstream) upstream->dispose();
  }

  std::atomic<std::shared_ptr<const ObserverCallbacks<T>>> callbacks_;
  std::weak_ptr<DisposableState> subscription_;
  std::optional<SerialDisposable> upstream_;
};

}  // namespace detail

/// The receiving end handed to a stream's producer: values with `onNext`, then at most one
/// `onError` or `onCompleted`. Events after a termination or after the subscriber disposed are
/// ignored. Copies share one state. Like the whole reactive core it is used on the main queue, with
/// one exception: the producer upstream of `observeOnMain` may feed it from its own thread.
template <class T>
class Observer {
 public:
  Observer() = default;
  explicit Observer(std::shared_ptr<detail::ObserverState<T>> state) : state_(std::move(state)) {}

  /// An observer made of callbacks; any of them may be empty.
  static Observer make(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError = {},
                       std::function<void()> onCompleted = {}) {
    return Observer(std::make_shared<detail::ObserverState<T>>(
        detail::ObserverCallbacks<T>{std::move(onNext), std::move(onError), std::move(onCompleted)}));
  }

  void onNext(const T& value) const {
    if (state_) state_->next(value);
  }
  void onError(std::exception_ptr error) const {
    if (state_) state_->error(error);
  }
  void onCompleted() const {
    if (state_) state_->completed();
  }
  /// True once the observer terminated or its subscriber disposed: a producer may stop early.
  bool isStopped() const { return !state_ || state_->isStopped(); }

 private:
  std::shared_ptr<detail::ObserverState<T>> state_;
};

}  // namespace wombat::rx

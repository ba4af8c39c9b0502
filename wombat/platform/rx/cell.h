#pragma once

#include <concepts>

#include "wombat/platform/rx/subjects.h"

namespace wombat::rx {

template <class T>
class ReadOnlyCell;

/// An observable cell: holds a value, hands it to each new observer at once, and publishes every
/// accepted value (an equal one too). It never fails or completes. Copies share one cell; only a
/// non-const holder may write, and `readOnly()` hands out a view that cannot.
template <class T>
class Cell {
 public:
  explicit Cell(T initial) : core_(std::make_shared<detail::SubjectCore<T>>(1)) { core_->next(initial); }
  Cell() requires std::default_initializable<T> : Cell(T{}) {}

  /// The current value.
  T value() const { return core_->current(); }
  /// Makes `value` current and hands it to the observers (after the value being delivered, when
  /// called from an observer).
  void accept(const T& value) { core_->next(value); }

  Observable<T> asObservable() const { return core_->asObservable(); }
  [[nodiscard]] Disposable subscribe(std::function<void(const T&)> onNext) const {
    return asObservable().subscribe(std::move(onNext));
  }
  bool hasObservers() const { return core_->hasObservers(); }
  /// A view of this cell that reads and observes it but cannot write it.
  ReadOnlyCell<T> readOnly() const { return ReadOnlyCell<T>(core_); }

 private:
  std::shared_ptr<detail::SubjectCore<T>> core_;
};

/// What a state holder hands out of a cell it owns: the value and its changes, no writing.
template <class T>
class ReadOnlyCell {
 public:
  /// The current value.
  T value() const { return core_->current(); }
  Observable<T> asObservable() const { return core_->asObservable(); }
  [[nodiscard]] Disposable subscribe(std::function<void(const T&)> onNext) const {
    return asObservable().subscribe(std::move(onNext));
  }
  bool hasObservers() const { return core_->hasObservers(); }

 private:
  friend class Cell<T>;
  explicit ReadOnlyCell(std::shared_ptr<detail::SubjectCore<T>> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::SubjectCore<T>> core_;
};

template <class T>
class ReadOnlyEventStream;

/// A stream of events fed by hand: each accepted value reaches the observers present at that
/// moment; nothing is kept. It never fails or completes. Copies share one stream; only a non-const
/// holder may publish, and `readOnly()` hands out a view that can only observe.
template <class T>
class EventStream {
 public:
  EventStream() : core_(std::make_shared<detail::SubjectCore<T>>(0)) {}

  /// Hands `value` to the present observers (after the value being delivered, when called from
  /// an observer).
  void accept(const T& value) { core_->next(value); }

  Observable<T> asObservable() const { return core_->asObservable(); }
  [[nodiscard]] Disposable subscribe(std::function<void(const T&)> onNext) const {
    return asObservable().subscribe(std::move(onNext));
  }
  bool hasObservers() const { return core_->hasObservers(); }
  /// A view of this stream that observes it but cannot publish on it.
  ReadOnlyEventStream<T> readOnly() const { return ReadOnlyEventStream<T>(core_); }

 private:
  std::shared_ptr<detail::SubjectCore<T>> core_;
};

/// What an owner hands out of an event stream it publishes on: the events, no publishing.
template <class T>
class ReadOnlyEventStream {
 public:
  Observable<T> asObservable() const { return core_->asObservable(); }
  [[nodiscard]] Disposable subscribe(std::function<void(const T&)> onNext) const {
    return asObservable().subscribe(std::move(onNext));
  }
  bool hasObservers() const { return core_->hasObservers(); }

 private:
  friend class EventStream<T>;
  explicit ReadOnlyEventStream(std::shared_ptr<detail::SubjectCore<T>> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::SubjectCore<T>> core_;
};

}  // namespace wombat::rx

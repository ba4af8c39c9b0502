#pragma once

#include <concepts>

#include "wombat/platform/rx/subjects.h"

namespace wombat::rx {

/// An observable cell: holds a value, hands it to each new observer at once, and publishes every
/// accepted value (an equal one too). It never fails or completes. Copies share one cell.
template <class T>
class Cell {
 public:
  explicit Cell(T initial) : core_(std::make_shared<detail::SubjectCore<T>>(1)) { core_->next(initial); }
  Cell()
    requires std::default_initializable<T>
      : Cell(T{}) {}

  /// The current value.
  T value() const { return *core_->latest(); }
  /// Makes `value` current and hands it to the observers.
  void accept(const T& value) const { core_->next(value); }

  Observable<T> asObservable() const { return core_->asObservable(); }
  Disposable subscribe(std::function<void(const T&)> onNext) const { return asObservable().subscribe(std::move(onNext)); }
  bool hasObservers() const { return core_->hasObservers(); }

 private:
  std::shared_ptr<detail::SubjectCore<T>> core_;
};

/// A stream of events fed by hand: each accepted value reaches the observers present at that
/// moment; nothing is kept. It never fails or completes. Copies share one stream.
template <class T>
class EventStream {
 public:
  EventStream() : core_(std::make_shared<detail::SubjectCore<T>>(0)) {}

  void accept(const T& value) const { core_->next(value); }

  Observable<T> asObservable() const { return core_->asObservable(); }
  Disposable subscribe(std::function<void(const T&)> onNext) const { return asObservable().subscribe(std::move(onNext)); }
  bool hasObservers() const { return core_->hasObservers(); }

 private:
  std::shared_ptr<detail::SubjectCore<T>> core_;
};

}  // namespace wombat::rx

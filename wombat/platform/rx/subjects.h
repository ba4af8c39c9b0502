#pragma once

// Hot streams that are fed by hand. All of them deliver synchronously, in subscription order,
// over a snapshot of their observers: an observer that disposes during an emission gets nothing
// more, and one that subscribes during an emission first gets the next one.

#include <deque>

#include "wombat/platform/rx/observable.h"

namespace wombat::rx {

namespace detail {

/// The observers and the replay buffer shared by the subjects, cells and event streams.
template <class T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
 public:
  explicit SubjectCore(std::size_t bufferSize) : bufferSize_(bufferSize) {}

  Disposable subscribe(const Observer<T>& observer) {
    std::deque<T> replay;
    std::uint64_t id = 0;
    bool terminated = false;
    std::exception_ptr error;
    {
      std::lock_guard lock(mutex_);
      replay = buffer_;
      terminated = terminated_;
      error = error_;
      if (!terminated) {
        id = nextId_++;
        observers_.emplace_back(id, observer);
      }
    }
    for (const auto& v : replay) observer.onNext(v);
    if (terminated) {
      if (error) {
        observer.onError(error);
      } else {
        observer.onCompleted();
      }
      return Disposable();
    }
    return Disposable::create([weak = this->weak_from_this(), id] {
      if (auto self = weak.lock()) self->remove(id);
    });
  }

  void next(const T& value) {
    std::vector<Observer<T>> snapshot;
    {
      std::lock_guard lock(mutex_);
      if (terminated_) return;
      if (bufferSize_ > 0) {
        buffer_.push_back(value);
        while (buffer_.size() > bufferSize_) buffer_.pop_front();
      }
      snapshot.reserve(observers_.size());
      for (const auto& entry : observers_) snapshot.push_back(entry.second);
    }
    for (const auto& observer : snapshot) observer.onNext(value);
  }

  void terminate(std::exception_ptr error) {
    std::vector<std::pair<std::uint64_t, Observer<T>>> observers;
    {
      std::lock_guard lock(mutex_);
      if (terminated_) return;
      terminated_ = true;
      error_ = error;
      observers.swap(observers_);
    }
    for (const auto& entry : observers) {
      if (error) {
        entry.second.onError(error);
      } else {
        entry.second.onCompleted();
      }
    }
  }

  std::optional<T> latest() const {
    std::lock_guard lock(mutex_);
    if (buffer_.empty()) return std::nullopt;
    return buffer_.back();
  }

  bool hasObservers() const {
    std::lock_guard lock(mutex_);
    return !observers_.empty();
  }

  bool isTerminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
  }

  Observable<T> asObservable() {
    return Observable<T>([self = this->shared_from_this()](Observer<T> o) { return self->subscribe(o); });
  }

 private:
  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
  }

  mutable std::mutex mutex_;
  const std::size_t bufferSize_;
  std::deque<T> buffer_;
  std::vector<std::pair<std::uint64_t, Observer<T>>> observers_;
  std::uint64_t nextId_ = 0;
  bool terminated_ = false;
  std::exception_ptr error_;
};

/// What all subjects share: feeding, subscribing, and use as an observer.
template <class T>
class SubjectBase {
 public:
  void onNext(const T& value) const { core_->next(value); }
  void onError(std::exception_ptr error) const { core_->terminate(error); }
  void onCompleted() const { core_->terminate(nullptr); }

  Observable<T> asObservable() const { return core_->asObservable(); }
  /// An observer that feeds this subject.
  Observer<T> asObserver() const {
    auto core = core_;
    return Observer<T>::make([core](const T& v) { core->next(v); },
                             [core](std::exception_ptr e) { core->terminate(e); }, [core] { core->terminate(nullptr); });
  }
  Disposable subscribe(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError = {},
                       std::function<void()> onCompleted = {}) const {
    return asObservable().subscribe(std::move(onNext), std::move(onError), std::move(onCompleted));
  }
  bool hasObservers() const { return core_->hasObservers(); }
  bool isTerminated() const { return core_->isTerminated(); }

 protected:
  explicit SubjectBase(std::size_t bufferSize) : core_(std::make_shared<SubjectCore<T>>(bufferSize)) {}
  std::shared_ptr<SubjectCore<T>> core_;
};

}  // namespace detail

/// A subject that hands each value to its current observers only. Copies share one subject.
template <class T>
class PublishSubject : public detail::SubjectBase<T> {
 public:
  PublishSubject() : detail::SubjectBase<T>(0) {}
};

/// A subject that holds a current value and replays it to each new observer. Copies share one subject.
template <class T>
class BehaviorSubject : public detail::SubjectBase<T> {
 public:
  explicit BehaviorSubject(T initial) : detail::SubjectBase<T>(1) { this->core_->next(initial); }
  /// The latest value.
  T value() const { return *this->core_->latest(); }
};

/// A subject that replays up to `bufferSize` latest values to each new observer; it may start
/// without any. Copies share one subject.
template <class T>
class ReplaySubject : public detail::SubjectBase<T> {
 public:
  explicit ReplaySubject(std::size_t bufferSize = 1) : detail::SubjectBase<T>(bufferSize < 1 ? 1 : bufferSize) {}
  /// The latest value, if any came.
  std::optional<T> latest() const { return this->core_->latest(); }
};

template <class T>
Observable<T> Observable<T>::share() const {
  // One replaying subject for the life of the shared stream. The source is subscribed while
  // anyone listens; once it terminated, late subscribers get its latest value and termination.
  struct State {
    std::mutex mutex;
    ReplaySubject<T> subject{1};
    std::size_t subscribers = 0;
    SerialDisposable connection;
    bool connected = false;
  };
  auto state = std::make_shared<State>();
  return Observable<T>([source = *this, state](Observer<T> o) {
    Disposable subscription = state->subject.asObservable().subscribe(o);
    bool connect = false;
    {
      std::lock_guard lock(state->mutex);
      ++state->subscribers;
      if (!state->connected && !state->subject.isTerminated()) {
        state->connected = true;
        state->connection = SerialDisposable();
        connect = true;
      }
    }
    if (connect) {
      SerialDisposable connection;
      {
        std::lock_guard lock(state->mutex);
        connection = state->connection;
      }
      connection.set(source.subscribe(state->subject.asObserver()));
    }
    // Held weakly: the state holds the subject, which holds the subscriber's observer.
    std::weak_ptr<State> weakState = state;
    return Disposable::create([weakState, subscription] {
      subscription.dispose();
      auto state = weakState.lock();
      if (!state) return;
      SerialDisposable connection;
      {
        std::lock_guard lock(state->mutex);
        if (--state->subscribers > 0 || !state->connected) return;
        state->connected = false;
        connection = state->connection;
      }
      connection.dispose();
    });
  });
}

}  // namespace wombat::rx

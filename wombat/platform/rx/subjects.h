#pragma once

// Hot streams that are fed by hand. All of them deliver synchronously, in subscription order, and
// in one order for everyone (see SubjectCore): an observer that disposes during an emission gets
// nothing more, and one that subscribes during an emission starts with the replay. Like all of
// the reactive core they are used on the main queue only.

#include <algorithm>
#include <deque>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/rx/observable.h"

namespace wombat::rx {

namespace detail {

/// The observers and the replay buffer shared by the subjects, cells and event streams.
///
/// Delivery has one order for every observer: a value or termination sent while an earlier one is
/// being delivered (an observer feeding the subject it watches) is queued and delivered once the
/// current one reached every observer. So each observer sees the values in the order they were
/// sent and ends on the latest; the replay buffer changes at once, so `latest()` is current even
/// inside an observer. Each queued event goes to the observers subscribed when it was sent: a new
/// observer starts with the replay instead.
template <class T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
 public:
  explicit SubjectCore(std::size_t bufferSize) : bufferSize_(bufferSize) {}

  Disposable subscribe(const Observer<T>& observer) {
    WOMBAT_ASSERT_MAIN();
    const bool added = !terminated_;
    const std::uint64_t id = nextId_++;
    if (added) observers_.push_back(Entry{id, observer});
    // Copied first: the observer may send into this subject while it takes the replay.
    if (bufferSize_ == 1) {
      if (!buffer_.empty()) {
        const T latest = buffer_.back();
        observer.onNext(latest);
      }
    } else if (!buffer_.empty()) {
      const std::deque<T> replay = buffer_;
      for (const auto& v : replay) observer.onNext(v);
    }
    if (!added) {
      if (error_) {
        observer.onError(error_);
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
    WOMBAT_ASSERT_MAIN();
    if (terminated_) return;
    if (bufferSize_ > 0) {
      buffer_.push_back(value);
      while (buffer_.size() > bufferSize_) buffer_.pop_front();
    }
    if (observers_.empty()) return;
    pending_.push_back(Pending{value, nextId_, false, nullptr});
    drain();
  }

  void terminate(std::exception_ptr error) {
    WOMBAT_ASSERT_MAIN();
    if (terminated_) return;
    terminated_ = true;
    error_ = error;
    pending_.push_back(Pending{std::nullopt, nextId_, true, error});
    drain();
  }

  std::optional<T> latest() const {
    if (buffer_.empty()) return std::nullopt;
    return buffer_.back();
  }
  /// The latest value without a copy; the buffer must hold one.
  const T& current() const { return buffer_.back(); }

  bool hasObservers() const {
    return std::any_of(observers_.begin(), observers_.end(), [](const Entry& e) { return !e.removed; });
  }

  bool isTerminated() const { return terminated_; }

  Observable<T> asObservable() {
    return Observable<T>([self = this->shared_from_this()](Observer<T> o) { return self->subscribe(o); });
  }

 private:
  struct Entry {
    std::uint64_t id;
    Observer<T> observer;
    bool removed = false;
  };
  /// A queued event: a value, or the termination (with its error, if any). It goes to the
  /// observers with an id below `horizon`, those present when it was sent.
  struct Pending {
    std::optional<T> value;
    std::uint64_t horizon;
    bool terminal;
    std::exception_ptr error;
  };

  void drain() {
    if (draining_) return;                            // the running drain delivers it after the current event
    const auto keepAlive = this->shared_from_this();  // an observer may drop the last holder
    draining_ = true;
    struct Reset {
      SubjectCore& core;
      ~Reset() {
        core.draining_ = false;
        core.compact();
      }
    } reset{*this};
    while (!pending_.empty()) {
      Pending event = std::move(pending_.front());
      pending_.pop_front();
      // Indexed: observers may subscribe (appended) or dispose (marked) meanwhile.
      for (std::size_t i = 0; i < observers_.size() && observers_[i].id < event.horizon; ++i) {
        if (observers_[i].removed) continue;
        const Observer<T> observer = observers_[i].observer;
        if (!event.terminal) {
          observer.onNext(*event.value);
        } else if (event.error) {
          observer.onError(event.error);
        } else {
          observer.onCompleted();
        }
      }
      if (event.terminal) {
        for (auto& entry : observers_) {
          if (entry.id < event.horizon) entry.removed = true;
        }
      }
    }
  }

  void remove(std::uint64_t id) {
    for (auto& entry : observers_) {
      if (entry.id == id) entry.removed = true;
    }
    compact();
  }

  void compact() {
    if (!draining_) std::erase_if(observers_, [](const Entry& e) { return e.removed; });
  }

  const std::size_t bufferSize_;
  std::deque<T> buffer_;
  std::vector<Entry> observers_;  // in order of subscription, so by id
  std::deque<Pending> pending_;
  std::uint64_t nextId_ = 1;
  bool draining_ = false;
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
                             [core](std::exception_ptr e) { core->terminate(e); },
                             [core] { core->terminate(nullptr); });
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
    ReplaySubject<T> subject{1};
    std::size_t subscribers = 0;
    SerialDisposable connection;
    bool connected = false;
  };
  auto state = std::make_shared<State>();
  return Observable<T>([source = *this, state](Observer<T> o) {
    Disposable subscription = state->subject.asObservable().subscribe(o);
    ++state->subscribers;
    if (!state->connected && !state->subject.isTerminated()) {
      state->connected = true;
      state->connection = SerialDisposable();
      // A copy: the source may end the connection (and so replace nothing) while it subscribes.
      const SerialDisposable connection = state->connection;
      connection.set(source.subscribe(state->subject.asObserver()));
    }
    // Held weakly: the state holds the subject, which holds the subscriber's observer.
    std::weak_ptr<State> weakState = state;
    return Disposable::create([weakState, subscription] {
      subscription.dispose();
      auto state = weakState.lock();
      if (!state) return;
      if (--state->subscribers > 0 || !state->connected) return;
      state->connected = false;
      const SerialDisposable connection = state->connection;
      connection.dispose();
    });
  });
}

}  // namespace wombat::rx

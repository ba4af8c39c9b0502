#pragma once

// Operators that move events to the main queue or in time. All timing runs on the main queue's
// clock, so a manual clock drives it in tests.

#include <atomic>
#include <map>

#include "wombat/platform/rx/main_scheduler.h"
#include "wombat/platform/rx/observable.h"

namespace wombat::rx {

namespace detail {

/// Delivers events of one subscription on the main queue, keeping their order: inline when
/// `inlineOnMain` and already on the main thread with nothing pending, posted otherwise.
template <class T>
Observable<T> observeOnMainImpl(const Observable<T>& source, bool inlineOnMain) {
  return Observable<T>([source, inlineOnMain](Observer<T> o) {
    auto pending = std::make_shared<std::atomic<std::size_t>>(0);
    auto deliver = [o, pending, inlineOnMain](std::function<void()> event) {
      if (inlineOnMain && pending->load() == 0 && MainScheduler::isMainThread()) {
        event();
        return;
      }
      ++*pending;
      runloop::MainQueue::shared().post([event = std::move(event), pending] {
        --*pending;
        event();
      });
    };
    return source.subscribe([o, deliver](const T& v) { deliver([o, v] { o.onNext(v); }); },
                            [o, deliver](std::exception_ptr e) { deliver([o, e] { o.onError(e); }); },
                            [o, deliver] { deliver([o] { o.onCompleted(); }); });
  });
}

/// Sends 0, 1, 2, ... : the first after `dueTime`, then every `period` (once only without one).
inline Observable<std::int64_t> timerImpl(runloop::Duration dueTime, std::optional<runloop::Duration> period) {
  return Observable<std::int64_t>([dueTime, period](Observer<std::int64_t> o) {
    struct State {
      bool disposed = false;
      Disposable scheduled;
      runloop::TimePoint first;
    };
    auto state = std::make_shared<State>();
    state->first = MainScheduler::now() + dueTime;
    // The pending timer task owns the tick function; the function refers to itself weakly.
    auto tick = std::make_shared<std::function<void(std::int64_t)>>();
    std::weak_ptr<std::function<void(std::int64_t)>> weakTick = tick;
    *tick = [state, o, period, weakTick](std::int64_t n) {
      o.onNext(n);
      if (!period) {
        o.onCompleted();
        return;
      }
      auto self = weakTick.lock();
      if (!self) return;
      // Scheduled from the planned time of the tick, so ticks do not drift.
      const auto due = state->first + *period * (n + 1);
      const auto delay = std::max(due - MainScheduler::now(), runloop::Duration::zero());
      if (state->disposed) return;
      state->scheduled = MainScheduler::scheduleAfter(delay, [self, n] { (*self)(n + 1); });
    };
    state->scheduled = MainScheduler::scheduleAfter(dueTime, [tick] { (*tick)(0); });
    return Disposable::create([state] {
      state->disposed = true;
      const Disposable scheduled = state->scheduled;
      scheduled.dispose();
    });
  });
}

}  // namespace detail

/// Sends 0 after `dueTime` on the main queue, then completes.
inline Observable<std::int64_t> timer(runloop::Duration dueTime) { return detail::timerImpl(dueTime, std::nullopt); }
/// Sends 0 after `dueTime`, then 1, 2, ... every `period`, on the main queue; never completes.
inline Observable<std::int64_t> timer(runloop::Duration dueTime, runloop::Duration period) {
  return detail::timerImpl(dueTime, period);
}
/// Sends 0, 1, 2, ... every `period` on the main queue (the first one after one period).
inline Observable<std::int64_t> interval(runloop::Duration period) { return detail::timerImpl(period, period); }

/// Runs `task` on the main queue later, always after the current work, also from the main thread.
inline Disposable postToMain(std::function<void()> task) { return MainScheduler::schedule(std::move(task)); }

template <class T>
Observable<T> Observable<T>::observeOnMain() const {
  return detail::observeOnMainImpl(*this, true);
}

template <class T>
Observable<T> Observable<T>::observeOnMainAsync() const {
  return detail::observeOnMainImpl(*this, false);
}

template <class T>
Observable<T> Observable<T>::delay(runloop::Duration delay) const {
  return Observable<T>([source = *this, delay](Observer<T> o) {
    struct State {
      bool stopped = false;
      std::uint64_t nextKey = 0;
      std::map<std::uint64_t, Disposable> pending;
    };
    auto state = std::make_shared<State>();
    auto schedule = [state, delay](std::function<void()> event) {
      if (state->stopped) return;
      const auto key = state->nextKey++;
      state->pending.emplace(key, MainScheduler::scheduleAfter(delay, [state, key, event = std::move(event)] {
                               state->pending.erase(key);
                               event();
                             }));
    };
    auto cancelAll = [state] {
      std::map<std::uint64_t, Disposable> pending;
      state->stopped = true;
      pending.swap(state->pending);
      for (auto& [key, d] : pending) d.dispose();
    };
    Disposable inner = source.subscribe([o, schedule](const T& v) { schedule([o, v] { o.onNext(v); }); },
                                        [o, cancelAll](std::exception_ptr e) {
                                          cancelAll();
                                          o.onError(e);
                                        },
                                        [o, schedule] { schedule([o] { o.onCompleted(); }); });
    return Disposable::create([inner, cancelAll] {
      inner.dispose();
      cancelAll();
    });
  });
}

template <class T>
Observable<T> Observable<T>::debounce(runloop::Duration dueTime) const {
  return Observable<T>([source = *this, dueTime](Observer<T> o) {
    struct State {
      std::optional<T> value;
      std::uint64_t generation = 0;
      Disposable scheduled;
    };
    auto state = std::make_shared<State>();
    auto takeValue = [state](std::optional<std::uint64_t> generation) {
      std::optional<T> value;
      if (generation && *generation != state->generation) return value;
      value.swap(state->value);
      return value;
    };
    auto cancel = [state] {
      ++state->generation;
      const Disposable scheduled = std::exchange(state->scheduled, Disposable());
      scheduled.dispose();
    };
    Disposable inner = source.subscribe(
        [state, o, dueTime, takeValue, cancel](const T& v) {
          cancel();
          state->value = v;
          const auto generation = state->generation;
          state->scheduled = MainScheduler::scheduleAfter(dueTime, [o, takeValue, generation] {
            if (auto value = takeValue(generation)) o.onNext(*value);
          });
        },
        [o, cancel](std::exception_ptr e) {
          cancel();
          o.onError(e);
        },
        [o, takeValue, cancel] {
          cancel();
          if (auto value = takeValue(std::nullopt)) o.onNext(*value);
          o.onCompleted();
        });
    return Disposable::create([inner, cancel] {
      inner.dispose();
      cancel();
    });
  });
}

}  // namespace wombat::rx

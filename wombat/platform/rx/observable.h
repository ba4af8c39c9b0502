#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "wombat/platform/runloop/clock.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/event.h"
#include "wombat/platform/rx/observer.h"
#include "wombat/platform/rx/unit.h"

namespace wombat::rx {

template <class T>
class Observable;
template <class T>
class Single;

namespace detail {

template <class R>
struct ObservableOf {
  using type = decltype(std::declval<R>().asObservable());
};
template <class T>
struct ObservableOf<Observable<T>> {
  using type = Observable<T>;
};

template <class T>
Observable<T> toObservable(Observable<T> o) {
  return o;
}
template <class R>
auto toObservable(const R& r) {
  return r.asObservable();
}

template <class F, class... A>
using Result = std::decay_t<std::invoke_result_t<F&, const A&...>>;

// Operator families are declared as members of Observable but defined in headers of their own
// (combine.h, time.h, subjects.h, single.h, debug.h), so a file pays only for the operators it
// uses; calling a member whose header is not included fails to link.

}  // namespace detail

/// A cold stream of values of type T: nothing happens until someone subscribes, and every
/// subscription runs the producer anew. A stream sends values, then at most one error or
/// completion. Operators are members and return new streams; those of combine.h, time.h,
/// subjects.h (`share`), single.h (`asSingle`) and debug.h work only where that header is included.
///
/// Threads: the reactive core belongs to the main queue. Streams are subscribed, fed and disposed
/// there, so observers, subjects and operators take no locks; subjects and cells check it in debug
/// builds. The one way in from another thread is a producer upstream of `observeOnMain`, which
/// hands each event over to the main queue. Such a producer ends its subscription on its own
/// thread when it terminates, while the main thread may dispose it at the same time: that is why
/// the disposables (disposable.h) keep their state behind a mutex and an observer's callbacks
/// (observer.h) sit in an atomic pointer, the only synchronisation in the core.
template <class T>
class Observable {
 public:
  using element_type = T;
  using SubscribeHandler = std::function<Disposable(Observer<T>)>;

  /// A stream that never sends anything.
  Observable() : Observable(never()) {}
  explicit Observable(SubscribeHandler handler)
      : handler_(std::make_shared<const SubscribeHandler>(std::move(handler))) {}

  // ---- creation ----

  /// A stream whose producer `handler` runs on every subscription; the disposable it returns is
  /// disposed when the subscriber disposes or the stream terminates. A subscription runs until
  /// then even if the subscriber drops its handle; so that disposable should not hold strongly
  /// what holds the observer, or the two keep each other alive until the end.
  static Observable create(SubscribeHandler handler) { return Observable(std::move(handler)); }
  static Observable just(T value) {
    return Observable([value = std::move(value)](Observer<T> o) {
      o.onNext(value);
      o.onCompleted();
      return Disposable();
    });
  }
  /// Sends `values` in order, then completes.
  static Observable from(std::vector<T> values) {
    return Observable([values = std::move(values)](Observer<T> o) {
      for (const auto& v : values) {
        if (o.isStopped()) break;
        o.onNext(v);
      }
      o.onCompleted();
      return Disposable();
    });
  }
  static Observable empty() {
    return Observable([](Observer<T> o) {
      o.onCompleted();
      return Disposable();
    });
  }
  static Observable never() {
    return Observable([](Observer<T>) { return Disposable(); });
  }
  static Observable error(std::exception_ptr error) {
    return Observable([error](Observer<T> o) {
      o.onError(error);
      return Disposable();
    });
  }
  /// Calls `factory` on every subscription and subscribes to the stream it makes; a throw becomes
  /// the error.
  static Observable deferred(std::function<Observable()> factory) {
    return Observable([factory = std::move(factory)](Observer<T> o) {
      Observable made;
      try {
        made = factory();
      } catch (...) {
        o.onError(std::current_exception());
        return Disposable();
      }
      return made.subscribe(o);
    });
  }

  // ---- subscribing ----

  /// Starts the stream. The subscription ends on dispose or after the termination.
  Disposable subscribe(std::function<void(const T&)> onNext = {}, std::function<void(std::exception_ptr)> onError = {},
                       std::function<void()> onCompleted = {}) const {
    auto state = std::make_shared<detail::ObserverState<T>>(
        detail::ObserverCallbacks<T>{std::move(onNext), std::move(onError), std::move(onCompleted)});
    SerialDisposable upstream;
    std::weak_ptr<detail::ObserverState<T>> weakState = state;
    Disposable subscription = Disposable::create([weakState, upstream] {
      if (auto s = weakState.lock()) s->stop();
      upstream.dispose();
    });
    state->link(subscription, upstream);
    Observer<T> observer(state);
    Disposable produced;
    try {
      produced = (*handler_)(observer);
    } catch (...) {
      observer.onError(std::current_exception());
    }
    // When the stream already terminated the holder is disposed, and this disposes at once.
    upstream.set(std::move(produced));
    return subscription;
  }

  /// Forwards every event to `observer`.
  Disposable subscribe(const Observer<T>& observer) const {
    return subscribe([observer](const T& v) { observer.onNext(v); },
                     [observer](std::exception_ptr e) { observer.onError(e); }, [observer] { observer.onCompleted(); });
  }

  /// Puts every value into `target` (a cell, event stream or subject: anything with `accept` or
  /// `onNext`). Errors and completion are not passed on.
  template <class Target>
  Disposable bind(Target target) const {
    return subscribe([target](const T& v) mutable {
      if constexpr (requires { target.accept(v); }) {
        target.accept(v);
      } else {
        target.onNext(v);
      }
    });
  }

  // ---- transforming ----

  /// Transforms each value; a throw from `f` becomes the error.
  template <class F>
  Observable<detail::Result<F, T>> map(F f) const {
    using U = detail::Result<F, T>;
    return Observable<U>([source = *this, f](Observer<U> o) mutable {
      return source.subscribe(
          [o, f](const T& v) mutable {
            std::optional<U> mapped;
            try {
              mapped.emplace(f(v));
            } catch (...) {
              o.onError(std::current_exception());
              return;
            }
            o.onNext(*mapped);
          },
          forwardError(o), forwardCompleted(o));
    });
  }

  /// Every value replaced by `value`.
  template <class U>
  Observable<U> mapTo(U value) const {
    return map([value](const T&) { return value; });
  }

  /// Every value replaced by `Unit`.
  Observable<Unit> asUnit() const {
    return map([](const T&) { return Unit{}; });
  }

  /// Passes the values for which `predicate` holds; a throw becomes the error.
  template <class F>
  Observable filter(F predicate) const {
    return Observable([source = *this, predicate](Observer<T> o) mutable {
      return source.subscribe(
          [o, predicate](const T& v) mutable {
            bool pass = false;
            try {
              pass = predicate(v);
            } catch (...) {
              o.onError(std::current_exception());
              return;
            }
            if (pass) o.onNext(v);
          },
          forwardError(o), forwardCompleted(o));
    });
  }

  /// Transforms each value into an optional and passes on the present ones.
  template <class F>
  Observable<typename detail::Result<F, T>::value_type> compactMap(F f) const {
    using U = typename detail::Result<F, T>::value_type;
    return Observable<U>([source = *this, f](Observer<U> o) mutable {
      return source.subscribe(
          [o, f](const T& v) mutable {
            std::optional<U> mapped;
            try {
              mapped = f(v);
            } catch (...) {
              o.onError(std::current_exception());
              return;
            }
            if (mapped) o.onNext(*mapped);
          },
          forwardError(o), forwardCompleted(o));
    });
  }

  /// Drops a value equal to the one passed just before it.
  Observable distinctUntilChanged() const {
    return distinctUntilChanged([](const T& a, const T& b) { return a == b; });
  }
  /// Drops a value that `equal` finds the same as the one passed just before it.
  template <class Eq>
  Observable distinctUntilChanged(Eq equal) const {
    return Observable([source = *this, equal](Observer<T> o) {
      auto last = std::make_shared<std::optional<T>>();
      return source.subscribe(
          [o, equal, last](const T& v) mutable {
            if (*last && equal(**last, v)) return;
            *last = v;
            o.onNext(v);
          },
          forwardError(o), forwardCompleted(o));
    });
  }

  /// The first `count` values, then completion (and the source is disposed).
  Observable take(std::size_t count) const {
    return Observable([source = *this, count](Observer<T> o) {
      if (count == 0) {
        o.onCompleted();
        return Disposable();
      }
      auto seen = std::make_shared<std::size_t>(0);
      return source.subscribe(
          [o, count, seen](const T& v) {
            if (*seen >= count) return;
            ++*seen;
            o.onNext(v);
            if (*seen == count) o.onCompleted();
          },
          forwardError(o), forwardCompleted(o));
    });
  }

  /// The values until `other` sends a value, then completion. An error of `other` ends this
  /// stream with that error; its completion changes nothing.
  template <class U>
  Observable takeUntil(const Observable<U>& other) const {
    return Observable([source = *this, other](Observer<T> o) {
      CompositeDisposable group;
      group.add(other.subscribe([o](const U&) { o.onCompleted(); }, [o](std::exception_ptr e) { o.onError(e); }));
      if (o.isStopped()) return group.asDisposable();
      group.add(source.subscribe(o));
      return group.asDisposable();
    });
  }

  /// Drops the first `count` values.
  Observable skip(std::size_t count) const {
    return Observable([source = *this, count](Observer<T> o) {
      auto seen = std::make_shared<std::size_t>(0);
      return source.subscribe(
          [o, count, seen](const T& v) {
            if (*seen < count) {
              ++*seen;
              return;
            }
            o.onNext(v);
          },
          forwardError(o), forwardCompleted(o));
    });
  }

  /// Sends `values` first, then the source's events.
  Observable startWith(std::vector<T> values) const {
    return Observable([source = *this, values = std::move(values)](Observer<T> o) {
      for (const auto& v : values) {
        if (o.isStopped()) return Disposable();
        o.onNext(v);
      }
      if (o.isStopped()) return Disposable();
      return source.subscribe(o);
    });
  }
  Observable startWith(T value) const { return startWith(std::vector<T>{std::move(value)}); }

  /// Every event as a value; completes after the source's termination, never fails.
  Observable<Event<T>> materialize() const {
    return Observable<Event<T>>([source = *this](Observer<Event<T>> o) {
      return source.subscribe([o](const T& v) { o.onNext(Event<T>::next(v)); },
                              [o](std::exception_ptr e) {
                                o.onNext(Event<T>::error(e));
                                o.onCompleted();
                              },
                              [o] {
                                o.onNext(Event<T>::completed());
                                o.onCompleted();
                              });
    });
  }

  // ---- side effects ----

  /// Runs the given callbacks for each event before passing it on; a throw from `onNext`
  /// becomes the error.
  Observable doOn(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError = {},
                  std::function<void()> onCompleted = {}) const {
    return Observable([source = *this, onNext, onError, onCompleted](Observer<T> o) {
      return source.subscribe(
          [o, onNext](const T& v) {
            if (onNext) {
              try {
                onNext(v);
              } catch (...) {
                o.onError(std::current_exception());
                return;
              }
            }
            o.onNext(v);
          },
          [o, onError](std::exception_ptr e) {
            if (onError) onError(e);
            o.onError(e);
          },
          [o, onCompleted] {
            if (onCompleted) onCompleted();
            o.onCompleted();
          });
    });
  }
  Observable doOnNext(std::function<void(const T&)> f) const { return doOn(std::move(f)); }
  Observable doOnError(std::function<void(std::exception_ptr)> f) const { return doOn({}, std::move(f)); }
  Observable doOnCompleted(std::function<void()> f) const { return doOn({}, {}, std::move(f)); }
  /// Runs `f` when a subscriber subscribes, before the source starts.
  Observable doOnSubscribe(std::function<void()> f) const {
    return Observable([source = *this, f](Observer<T> o) {
      f();
      return source.subscribe(o);
    });
  }
  /// Runs `f` when the subscription ends: disposed, or after the termination.
  Observable doOnDispose(std::function<void()> f) const {
    return Observable([source = *this, f](Observer<T> o) {
      Disposable inner = source.subscribe(o);
      return Disposable::create([inner, f] {
        inner.dispose();
        f();
      });
    });
  }

  /// Traces subscription, every event and disposal under `label` to standard output, as lines
  /// "<local time yyyy-MM-dd HH:mm:ss.SSS>: <label> -> subscribed | Event next(<value>) | ... | isDisposed".
  Observable debug(std::string label) const;

  // ---- errors ----

  /// On an error, continues with the stream `handler` makes for it.
  Observable catchError(std::function<Observable(std::exception_ptr)> handler) const {
    return Observable([source = *this, handler](Observer<T> o) {
      SerialDisposable current;
      current.set(source.subscribe([o](const T& v) { o.onNext(v); },
                                   [o, handler, current](std::exception_ptr e) {
                                     Observable next;
                                     try {
                                       next = handler(e);
                                     } catch (...) {
                                       o.onError(std::current_exception());
                                       return;
                                     }
                                     current.set(next.subscribe(o));
                                   },
                                   forwardCompleted(o)));
      return current.asDisposable();
    });
  }
  /// On an error, sends `value` and completes.
  Observable catchErrorJustReturn(T value) const {
    return catchError([value](std::exception_ptr) { return Observable::just(value); });
  }

  // ---- combining (combine.h) ----

  /// Subscribes to the stream `f` makes of each value and merges their values. The result
  /// completes once the source and every inner stream completed; any error ends it.
  template <class F>
  auto flatMap(F f) const -> Observable<typename detail::ObservableOf<detail::Result<F, T>>::type::element_type>;
  /// Like flatMap, but a value that arrives while an inner stream runs is dropped: one inner
  /// stream at a time, and nothing queued behind it.
  template <class F>
  auto flatMapFirst(F f) const -> Observable<typename detail::ObservableOf<detail::Result<F, T>>::type::element_type>;
  /// Like flatMap, but a new value ends the inner stream of the previous one.
  template <class F>
  auto flatMapLatest(F f) const -> Observable<typename detail::ObservableOf<detail::Result<F, T>>::type::element_type>;
  /// On each value, `f(value, latest)` with the latest value of `other`; nothing until `other`
  /// sent one. Completes with the source.
  template <class U, class F>
  Observable<detail::Result<F, T, U>> withLatestFrom(const Observable<U>& other, F f) const;
  /// On each value, the latest value of `other`.
  template <class U>
  Observable<U> withLatestFrom(const Observable<U>& other) const;
  /// This stream's values and `other`'s, as they come; completes when both completed.
  Observable mergeWith(const Observable& other) const;

  // ---- sharing (subjects.h) ----

  /// One subscription to the source shared by all subscribers; the latest value and the
  /// termination are replayed to late subscribers, for as long as the shared stream lives.
  Observable share() const;

  // ---- threads and time (time.h) ----

  /// Delivers on the main queue: at once when the event comes on the main thread (and nothing is
  /// waiting to be delivered), posted otherwise.
  Observable observeOnMain() const;
  /// Delivers every event later on the main queue, also when it comes on the main thread.
  Observable observeOnMainAsync() const;
  /// Every value and the completion `delay` later on the main queue's clock; an error at once.
  Observable delay(runloop::Duration delay) const;
  /// Of a burst of values less than `dueTime` apart only the last, `dueTime` after it came.
  Observable debounce(runloop::Duration dueTime) const;

  /// The first value and completion (error if it completes empty) as a single value.
  Single<T> asSingle() const;

  /// Only for the library's own operators: forwards an error / completion to `o`.
  template <class U>
  static std::function<void(std::exception_ptr)> forwardError(const Observer<U>& o) {
    return [o](std::exception_ptr e) { o.onError(e); };
  }
  template <class U>
  static std::function<void()> forwardCompleted(const Observer<U>& o) {
    return [o] { o.onCompleted(); };
  }

 private:
  std::shared_ptr<const SubscribeHandler> handler_;
};

/// A stream that completed without the value it had to deliver.
struct NoElementsError : std::exception {
  const char* what() const noexcept override { return "the stream completed without a value"; }
};

/// Makes an error to put into a stream.
template <class E>
std::exception_ptr makeError(E error) {
  return std::make_exception_ptr(std::move(error));
}

}  // namespace wombat::rx

#pragma once

// Operators that subscribe to more than one stream: flatMap, flatMapFirst, flatMapLatest, withLatestFrom,
// merge and combineLatest.

#include "wombat/platform/rx/observable.h"

namespace wombat::rx {

template <class T>
template <class F>
auto Observable<T>::flatMap(F f) const
    -> Observable<typename detail::ObservableOf<detail::Result<F, T>>::type::element_type> {
  using U = typename detail::ObservableOf<detail::Result<F, T>>::type::element_type;
  return Observable<U>([source = *this, f](Observer<U> o) {
    struct State {
      std::mutex mutex;
      CompositeDisposable group;
      std::size_t active = 1;  // the source plus every live inner stream
    };
    auto state = std::make_shared<State>();
    auto completeOne = [state, o] {
      bool done = false;
      {
        std::lock_guard lock(state->mutex);
        done = --state->active == 0;
      }
      if (done) o.onCompleted();
    };
    Disposable outer = source.subscribe(
        [state, o, f, completeOne](const T& v) mutable {
          Observable<U> inner;
          try {
            inner = detail::toObservable(f(v));
          } catch (...) {
            o.onError(std::current_exception());
            return;
          }
          {
            std::lock_guard lock(state->mutex);
            ++state->active;
          }
          SerialDisposable holder;
          const auto key = state->group.add(holder.asDisposable());
          holder.set(inner.subscribe([o](const U& u) { o.onNext(u); }, [o](std::exception_ptr e) { o.onError(e); },
                                     [state, key, completeOne] {
                                       state->group.remove(key);
                                       completeOne();
                                     }));
        },
        [o](std::exception_ptr e) { o.onError(e); }, completeOne);
    state->group.add(outer);
    return state->group.asDisposable();
  });
}

template <class T>
template <class F>
auto Observable<T>::flatMapFirst(F f) const
    -> Observable<typename detail::ObservableOf<detail::Result<F, T>>::type::element_type> {
  using U = typename detail::ObservableOf<detail::Result<F, T>>::type::element_type;
  return Observable<U>([source = *this, f](Observer<U> o) {
    struct State {
      std::mutex mutex;
      bool innerActive = false;
      bool sourceDone = false;
      SerialDisposable inner;
    };
    auto state = std::make_shared<State>();
    Disposable outer = source.subscribe(
        [state, o, f](const T& v) mutable {
          {
            std::lock_guard lock(state->mutex);
            if (state->innerActive) return;  // busy: this value is dropped, not queued
            state->innerActive = true;
          }
          Observable<U> next;
          try {
            next = detail::toObservable(f(v));
          } catch (...) {
            o.onError(std::current_exception());
            return;
          }
          state->inner.set(next.subscribe([o](const U& u) { o.onNext(u); }, [o](std::exception_ptr e) { o.onError(e); },
                                          [o, state] {
                                            bool done = false;
                                            {
                                              std::lock_guard lock(state->mutex);
                                              state->innerActive = false;
                                              done = state->sourceDone;
                                            }
                                            if (done) o.onCompleted();
                                          }));
        },
        [o](std::exception_ptr e) { o.onError(e); },
        [o, state] {
          bool done = false;
          {
            std::lock_guard lock(state->mutex);
            state->sourceDone = true;
            done = !state->innerActive;
          }
          if (done) o.onCompleted();
        });
    return Disposable::create([outer, state] {
      outer.dispose();
      state->inner.dispose();
    });
  });
}

template <class T>
template <class F>
auto Observable<T>::flatMapLatest(F f) const
    -> Observable<typename detail::ObservableOf<detail::Result<F, T>>::type::element_type> {
  using U = typename detail::ObservableOf<detail::Result<F, T>>::type::element_type;
  return Observable<U>([source = *this, f](Observer<U> o) {
    struct State {
      std::mutex mutex;
      std::uint64_t generation = 0;
      bool innerActive = false;
      bool sourceDone = false;
      SerialDisposable inner;
    };
    auto state = std::make_shared<State>();
    auto isCurrent = [state](std::uint64_t generation) {
      std::lock_guard lock(state->mutex);
      return state->generation == generation;
    };
    Disposable outer = source.subscribe(
        [state, o, f, isCurrent](const T& v) mutable {
          state->inner.set(Disposable());  // end the previous inner stream first
          Observable<U> next;
          try {
            next = detail::toObservable(f(v));
          } catch (...) {
            o.onError(std::current_exception());
            return;
          }
          std::uint64_t generation = 0;
          {
            std::lock_guard lock(state->mutex);
            generation = ++state->generation;
            state->innerActive = true;
          }
          state->inner.set(next.subscribe(
              [o, generation, isCurrent](const U& u) {
                if (isCurrent(generation)) o.onNext(u);
              },
              [o, generation, isCurrent](std::exception_ptr e) {
                if (isCurrent(generation)) o.onError(e);
              },
              [o, state, generation] {
                bool done = false;
                {
                  std::lock_guard lock(state->mutex);
                  if (state->generation != generation) return;
                  state->innerActive = false;
                  done = state->sourceDone;
                }
                if (done) o.onCompleted();
              }));
        },
        [o](std::exception_ptr e) { o.onError(e); },
        [o, state] {
          bool done = false;
          {
            std::lock_guard lock(state->mutex);
            state->sourceDone = true;
            done = !state->innerActive;
          }
          if (done) o.onCompleted();
        });
    return Disposable::create([outer, state] {
      outer.dispose();
      state->inner.dispose();
    });
  });
}

template <class T>
template <class U, class F>
Observable<detail::Result<F, T, U>> Observable<T>::withLatestFrom(const Observable<U>& other, F f) const {
  using R = detail::Result<F, T, U>;
  return Observable<R>([source = *this, other, f](Observer<R> o) {
    struct State {
      std::mutex mutex;
      std::optional<U> latest;
    };
    auto state = std::make_shared<State>();
    CompositeDisposable group;
    group.add(other.subscribe(
        [state](const U& u) {
          std::lock_guard lock(state->mutex);
          state->latest = u;
        },
        [o](std::exception_ptr e) { o.onError(e); }));
    group.add(source.subscribe(
        [state, o, f](const T& v) mutable {
          std::optional<U> latest;
          {
            std::lock_guard lock(state->mutex);
            latest = state->latest;
          }
          if (!latest) return;
          std::optional<R> combined;
          try {
            combined.emplace(f(v, *latest));
          } catch (...) {
            o.onError(std::current_exception());
            return;
          }
          o.onNext(*combined);
        },
        [o](std::exception_ptr e) { o.onError(e); }, [o] { o.onCompleted(); }));
    return group.asDisposable();
  });
}

template <class T>
template <class U>
Observable<U> Observable<T>::withLatestFrom(const Observable<U>& other) const {
  return withLatestFrom(other, [](const T&, const U& u) { return u; });
}

/// The values of all `sources` as they come; completes when all completed, fails on the first error.
template <class T>
Observable<T> merge(std::vector<Observable<T>> sources) {
  return Observable<T>([sources = std::move(sources)](Observer<T> o) {
    if (sources.empty()) {
      o.onCompleted();
      return Disposable();
    }
    auto remaining = std::make_shared<std::atomic<std::size_t>>(sources.size());
    CompositeDisposable group;
    for (const auto& source : sources) {
      group.add(source.subscribe([o](const T& v) { o.onNext(v); }, [o](std::exception_ptr e) { o.onError(e); },
                                 [o, remaining] {
                                   if (remaining->fetch_sub(1) == 1) o.onCompleted();
                                 }));
      if (o.isStopped()) break;
    }
    return group.asDisposable();
  });
}

template <class T>
Observable<T> Observable<T>::mergeWith(const Observable<T>& other) const {
  return merge(std::vector<Observable<T>>{*this, other});
}

namespace detail {

/// Shared bookkeeping of combineLatest over the sources' latest values.
template <class... A>
struct CombineState {
  std::mutex mutex;
  std::tuple<std::optional<A>...> latest;
  std::size_t completed = 0;
};

template <class R, class F, class... A, std::size_t... I>
Observable<R> combineLatestImpl(std::tuple<Observable<A>...> sources, F f, std::index_sequence<I...>) {
  return Observable<R>([sources, f](Observer<R> o) {
    using State = CombineState<A...>;
    auto state = std::make_shared<State>();
    CompositeDisposable group;
    auto emitIfReady = [state, o, f]() mutable {
      std::optional<std::tuple<A...>> values;
      {
        std::lock_guard lock(state->mutex);
        if ((std::get<I>(state->latest).has_value() && ...)) {
          values.emplace(*std::get<I>(state->latest)...);
        }
      }
      if (!values) return;
      std::optional<R> combined;
      try {
        combined.emplace(std::apply(f, *values));
      } catch (...) {
        o.onError(std::current_exception());
        return;
      }
      o.onNext(*combined);
    };
    auto subscribeOne = [&](auto index) {
      constexpr std::size_t k = decltype(index)::value;
      using V = std::tuple_element_t<k, std::tuple<A...>>;
      group.add(std::get<k>(sources).subscribe(
          [state, emitIfReady](const V& v) mutable {
            {
              std::lock_guard lock(state->mutex);
              std::get<k>(state->latest) = v;
            }
            emitIfReady();
          },
          [o](std::exception_ptr e) { o.onError(e); },
          [state, o] {
            bool done = false;
            {
              std::lock_guard lock(state->mutex);
              // Done when all completed, or when this one completed without ever sending a value.
              done = ++state->completed == sizeof...(A) || !std::get<k>(state->latest).has_value();
            }
            if (done) o.onCompleted();
          }));
    };
    (subscribeOne(std::integral_constant<std::size_t, I>{}), ...);
    return group.asDisposable();
  });
}

}  // namespace detail

/// `f` of the latest values of `a` and `b`, whenever either sends one (once both have).
template <class A, class B, class F>
Observable<detail::Result<F, A, B>> combineLatest(const Observable<A>& a, const Observable<B>& b, F f) {
  return detail::combineLatestImpl<detail::Result<F, A, B>>(std::make_tuple(a, b), std::move(f),
                                                            std::index_sequence_for<A, B>{});
}
template <class A, class B, class C, class F>
Observable<detail::Result<F, A, B, C>> combineLatest(const Observable<A>& a, const Observable<B>& b,
                                                     const Observable<C>& c, F f) {
  return detail::combineLatestImpl<detail::Result<F, A, B, C>>(std::make_tuple(a, b, c), std::move(f),
                                                               std::index_sequence_for<A, B, C>{});
}
/// The latest values of `a` and `b` as a tuple.
template <class A, class B>
Observable<std::tuple<A, B>> combineLatest(const Observable<A>& a, const Observable<B>& b) {
  return combineLatest(a, b, [](const A& x, const B& y) { return std::make_tuple(x, y); });
}
template <class A, class B, class C>
Observable<std::tuple<A, B, C>> combineLatest(const Observable<A>& a, const Observable<B>& b, const Observable<C>& c) {
  return combineLatest(a, b, c, [](const A& x, const B& y, const C& z) { return std::make_tuple(x, y, z); });
}

}  // namespace wombat::rx

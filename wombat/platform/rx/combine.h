#pragma once

// Operators that subscribe to more than one stream: flatMap, flatMapFirst, flatMapLatest, withLatestFrom,
// merge and combineLatest.

#include "wombat/platform/rx/observable.h"

namespace wombat::rx {

namespace detail {

/// How many of the streams an operator waits for have not completed yet (the source, its live
/// inner streams, or all merged sources); the result completes when the last one did. Like the
/// rest of the core it is touched on the main queue only, so it needs no lock.
class PendingCompletions {
 public:
  explicit PendingCompletions(std::size_t count) : count_(count) {}
  /// One more stream to wait for.
  void add() { ++count_; }
  /// One stream completed; true when it was the last.
  bool completeOne() { return --count_ == 0; }

 private:
  std::size_t count_;
};

/// The inner stream `f` makes of `value`; a throw from `f` becomes the error of `o`.
template <class U, class F, class T>
std::optional<Observable<U>> innerStream(F& f, const T& value, const Observer<U>& o) {
  try {
    return toObservable(f(value));
  } catch (...) {
    o.onError(std::current_exception());
    return std::nullopt;
  }
}

/// Subscribes to an inner stream whose values and error go to `o`; `completed` runs on its completion.
template <class U>
Disposable subscribeInner(const Observable<U>& inner, const Observer<U>& o, std::function<void()> completed) {
  return inner.subscribe([o](const U& u) { o.onNext(u); }, [o](std::exception_ptr e) { o.onError(e); },
                         std::move(completed));
}

}  // namespace detail

template <class T>
template <class F>
auto Observable<T>::flatMap(F f) const
    -> Observable<typename detail::ObservableOf<detail::Result<F, T>>::type::element_type> {
  using U = typename detail::ObservableOf<detail::Result<F, T>>::type::element_type;
  return Observable<U>([source = *this, f](Observer<U> o) {
    struct State {
      CompositeDisposable group;
      detail::PendingCompletions pending{1};  // the source plus every live inner stream
    };
    auto state = std::make_shared<State>();
    Disposable outer = source.subscribe(
        [state, o, f](const T& v) mutable {
          auto inner = detail::innerStream<U>(f, v, o);
          if (!inner) return;
          state->pending.add();
          SerialDisposable holder;
          const auto key = state->group.add(holder.asDisposable());
          holder.set(detail::subscribeInner(*inner, o, [state, key, o] {
            state->group.remove(key);
            if (state->pending.completeOne()) o.onCompleted();
          }));
        },
        forwardError(o),
        [state, o] {
          if (state->pending.completeOne()) o.onCompleted();
        });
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
      bool innerActive = false;
      detail::PendingCompletions pending{1};  // the source plus the inner stream while it runs
      SerialDisposable inner;
    };
    auto state = std::make_shared<State>();
    Disposable outer = source.subscribe(
        [state, o, f](const T& v) mutable {
          if (state->innerActive) return;  // busy: this value is dropped, not queued
          state->innerActive = true;
          auto next = detail::innerStream<U>(f, v, o);
          if (!next) return;
          state->pending.add();
          state->inner.set(detail::subscribeInner(*next, o, [o, state] {
            state->innerActive = false;
            if (state->pending.completeOne()) o.onCompleted();
          }));
        },
        forwardError(o),
        [o, state] {
          if (state->pending.completeOne()) o.onCompleted();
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
      std::uint64_t generation = 0;
      bool innerActive = false;
      detail::PendingCompletions pending{1};  // the source plus the current inner stream while it runs
      SerialDisposable inner;
    };
    auto state = std::make_shared<State>();
    Disposable outer = source.subscribe(
        [state, o, f](const T& v) mutable {
          state->inner.set(Disposable());  // end the previous inner stream first
          auto next = detail::innerStream<U>(f, v, o);
          if (!next) return;
          const std::uint64_t generation = ++state->generation;
          // The new inner stream takes the place of the one just ended: one wait for both.
          if (!state->innerActive) state->pending.add();
          state->innerActive = true;
          auto isCurrent = [state, generation] { return state->generation == generation; };
          state->inner.set(next->subscribe(
              [o, isCurrent](const U& u) {
                if (isCurrent()) o.onNext(u);
              },
              [o, isCurrent](std::exception_ptr e) {
                if (isCurrent()) o.onError(e);
              },
              [o, state, isCurrent] {
                if (!isCurrent()) return;
                state->innerActive = false;
                if (state->pending.completeOne()) o.onCompleted();
              }));
        },
        forwardError(o),
        [o, state] {
          if (state->pending.completeOne()) o.onCompleted();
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
    auto latest = std::make_shared<std::optional<U>>();
    CompositeDisposable group;
    group.add(other.subscribe([latest](const U& u) { *latest = u; }, forwardError(o)));
    group.add(source.subscribe(
        [latest, o, f](const T& v) mutable {
          if (!*latest) return;
          const U current = **latest;  // a copy: `f` or an observer may feed `other`
          std::optional<R> combined;
          try {
            combined.emplace(f(v, current));
          } catch (...) {
            o.onError(std::current_exception());
            return;
          }
          o.onNext(*combined);
        },
        forwardError(o), forwardCompleted(o)));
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
    auto pending = std::make_shared<detail::PendingCompletions>(sources.size());
    CompositeDisposable group;
    for (const auto& source : sources) {
      group.add(detail::subscribeInner(source, o, [o, pending] {
        if (pending->completeOne()) o.onCompleted();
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
  CombineState() : pending(sizeof...(A)) {}
  std::tuple<std::optional<A>...> latest;
  PendingCompletions pending;
};

template <class R, class F, class... A, std::size_t... I>
Observable<R> combineLatestImpl(std::tuple<Observable<A>...> sources, F f, std::index_sequence<I...>) {
  return Observable<R>([sources, f](Observer<R> o) {
    using State = CombineState<A...>;
    auto state = std::make_shared<State>();
    CompositeDisposable group;
    auto emitIfReady = [state, o, f]() mutable {
      if (!(std::get<I>(state->latest).has_value() && ...)) return;
      // A copy: `f` or an observer may feed a source and change the latest values.
      const std::tuple<A...> values(*std::get<I>(state->latest)...);
      std::optional<R> combined;
      try {
        combined.emplace(std::apply(f, values));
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
            std::get<k>(state->latest) = v;
            emitIfReady();
          },
          [o](std::exception_ptr e) { o.onError(e); },
          [state, o] {
            // Done when all completed, or when this one completed without ever sending a value.
            const bool done = state->pending.completeOne() || !std::get<k>(state->latest).has_value();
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

#pragma once

#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/observable.h"

namespace wombat::rx {

/// The receiving end handed to a single's producer: exactly one `onSuccess` or `onError`.
template <class T>
class SingleObserver {
 public:
  explicit SingleObserver(Observer<T> observer) : observer_(std::move(observer)) {}
  void onSuccess(const T& value) const {
    observer_.onNext(value);
    observer_.onCompleted();
  }
  void onError(std::exception_ptr error) const { observer_.onError(error); }
  bool isStopped() const { return observer_.isStopped(); }

 private:
  Observer<T> observer_;
};

/// A cold computation that ends with exactly one value or one error.
template <class T>
class Single {
 public:
  using element_type = T;
  using SubscribeHandler = std::function<Disposable(SingleObserver<T>)>;

  /// A single whose producer `handler` runs on every subscription.
  static Single create(SubscribeHandler handler) {
    return Single(
        Observable<T>::create([handler = std::move(handler)](Observer<T> o) { return handler(SingleObserver<T>(o)); }));
  }
  static Single just(T value) { return Single(Observable<T>::just(std::move(value))); }
  static Single error(std::exception_ptr error) { return Single(Observable<T>::error(error)); }
  /// Calls `factory` on every subscription; a throw becomes the error.
  static Single deferred(std::function<Single()> factory) {
    return Single(Observable<T>::deferred([factory = std::move(factory)] { return factory().asObservable(); }));
  }

  Disposable subscribe(std::function<void(const T&)> onSuccess,
                       std::function<void(std::exception_ptr)> onError = {}) const {
    return source_.subscribe(std::move(onSuccess), std::move(onError));
  }

  /// Transforms the value; a throw from `f` becomes the error.
  template <class F>
  Single<detail::Result<F, T>> map(F f) const {
    return source_.map(std::move(f)).asSingle();
  }
  /// Continues with the single `f` makes of the value.
  template <class F>
  detail::Result<F, T> flatMap(F f) const {
    return source_.flatMap([f](const T& v) mutable { return f(v).asObservable(); }).asSingle();
  }
  /// On an error, continues with the single `handler` makes of it.
  Single catchError(std::function<Single(std::exception_ptr)> handler) const {
    return Single(source_.catchError([handler](std::exception_ptr e) { return handler(e).asObservable(); }));
  }
  Single catchErrorJustReturn(T value) const { return Single(source_.catchErrorJustReturn(std::move(value))); }
  Single doOnSuccess(std::function<void(const T&)> f) const { return Single(source_.doOnNext(std::move(f))); }
  Single doOnError(std::function<void(std::exception_ptr)> f) const { return Single(source_.doOnError(std::move(f))); }
  /// See Observable::observeOnMain.
  Single observeOnMain() const { return Single(source_.observeOnMain()); }

  Observable<T> asObservable() const { return source_; }

 private:
  template <class U>
  friend class Observable;
  explicit Single(Observable<T> source) : source_(std::move(source)) {}
  Observable<T> source_;
};

template <class T>
Single<T> Observable<T>::asSingle() const {
  return Single<T>(Observable<T>([source = *this](Observer<T> o) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    return source.subscribe(
        [o, done](const T& v) {
          if (done->exchange(true)) return;
          o.onNext(v);
          o.onCompleted();
        },
        [o](std::exception_ptr e) { o.onError(e); }, [o] { o.onError(std::make_exception_ptr(NoElementsError())); });
  }));
}

}  // namespace wombat::rx

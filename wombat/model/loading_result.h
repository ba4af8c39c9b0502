#pragma once

#include <concepts>
#include <cstddef>
#include <exception>
#include <iterator>
#include <optional>
#include <type_traits>

#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/event.h"
#include "wombat/platform/rx/observable.h"

// GCC 12 takes copies of a disengaged std::optional<rx::Event<T>> for reads of uninitialised
// memory (a known false positive at -O1 and above).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace wombat {

/// A value that tells whether something is loading and may carry one event of the load.
template <class L>
concept LoadingDataConvertible = requires(const L& value) {
  typename L::ElementType;
  { value.data } -> std::convertible_to<std::optional<rx::Event<typename L::ElementType>>>;
  { value.loading } -> std::convertible_to<bool>;
};

/// One element of a monitored load: the loading mark, or one event of the source.
template <class T>
struct LoadingResult {
  using ElementType = T;

  /// A mark without an event.
  explicit LoadingResult(bool loading) : loading(loading) {}
  /// One event of the source; loading is over.
  explicit LoadingResult(rx::Event<T> event) : data(std::move(event)), loading(false) {}

  std::optional<rx::Event<T>> data;
  bool loading = false;
};

/// First a loading mark, then every event of `source` (its error included) as a value; completes
/// after the source's completion or error and never fails.
template <class T>
rx::Observable<LoadingResult<T>> monitorLoading(const rx::Observable<T>& source) {
  return source.materialize()
      .map([](const rx::Event<T>& event) { return LoadingResult<T>(event); })
      .startWith(LoadingResult<T>(true));
}

/// The loading flag of every element.
template <LoadingDataConvertible L>
rx::Observable<bool> loading(const rx::Observable<L>& source) {
  return source.map([](const L& element) { return static_cast<bool>(element.loading); });
}

/// The values that the elements' value events carry.
template <LoadingDataConvertible L>
rx::Observable<typename L::ElementType> data(const rx::Observable<L>& source) {
  using T = typename L::ElementType;
  return source.compactMap([](const L& element) -> std::optional<T> {
    if (element.loading || !element.data || !element.data->isNext()) return std::nullopt;
    return element.data->element();
  });
}

/// The errors that the elements' error events carry.
template <LoadingDataConvertible L>
rx::Observable<std::exception_ptr> errors(const rx::Observable<L>& source) {
  return source.compactMap([](const L& element) -> std::optional<std::exception_ptr> {
    if (element.loading || !element.data || !element.data->isError()) return std::nullopt;
    return element.data->errorValue();
  });
}

/// For every boolean of `condition`: the latest value of `thenStream` while it is true, of
/// `elseStream` while it is false, from the moment both have emitted; both are subscribed for
/// every boolean, and a later boolean adds its own combination without ending the earlier ones.
template <class T>
rx::Observable<T> ifThenElse(const rx::Observable<bool>& condition, const rx::Observable<T>& thenStream,
                             const rx::Observable<T>& elseStream) {
  return condition.flatMap([thenStream, elseStream](bool flag) {
    return rx::combineLatest(
        rx::Observable<bool>::just(flag), thenStream, elseStream,
        [](bool chosen, const T& whenTrue, const T& whenFalse) { return chosen ? whenTrue : whenFalse; });
  });
}

/// The element at `index` when it is one of the collection's valid indices, else absent.
template <class Collection>
auto safeElement(const Collection& collection, std::ptrdiff_t index)
    -> std::optional<std::remove_cvref_t<decltype(*std::begin(collection))>> {
  const auto size = static_cast<std::ptrdiff_t>(std::size(collection));
  if (index < 0 || index >= size) return std::nullopt;
  return *std::next(std::begin(collection), index);
}

}  // namespace wombat

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/*
 * Implements a stream operator that writes a trace line for each subscription, value, error,
 * completion and disposal, then passes the signal on unchanged. Each line is written before
 * forwarding, so whatever an observer prints in response appears below its cause.
 */
#pragma once

#include <concepts>
#include <ostream>
#include <sstream>
#include <string>

#include "wombat/platform/log/standard_output.h"
#include "wombat/platform/rx/error_text.h"
#include "wombat/platform/rx/observable.h"

namespace wombat::rx {

namespace detail {

/// The local time as "yyyy-MM-dd HH:mm:ss.SSS", the stamp of trace lines.
std::string traceTimestamp();

// Falls back to the fixed word "value" for types without `<<`, so `debug` compiles for them too.
// An int 42 gives "Event next(42)", a `Unit` gives "Event next(())".
template <class T>
std::string describeValue(const T& value) {
  if constexpr (std::same_as<T, Unit>) {
    return "()";
  } else if constexpr (requires(std::ostream & os) { os << value; }) {
    std::ostringstream out;
    out << value;
    return out.str();
  } else {
    return "value";
  }
}

/// Writes one trace line "<time>: <label> -> <what>" to standard output.
void traceLine(const std::string& label, const std::string& what);

}  // namespace detail

template <class T>
Observable<T> Observable<T>::debug(std::string label) const {
  return Observable<T>([source = *this, label](Observer<T> o) {
    detail::traceLine(label, "subscribed");
    Disposable inner = source.subscribe(
        [o, label](const T& v) {
          detail::traceLine(label, "Event next(" + detail::describeValue(v) + ")");
          o.onNext(v);
        },
        [o, label](std::exception_ptr e) {
          detail::traceLine(label, "Event error(" + errorText(e) + ")");
          o.onError(e);
        },
        [o, label] {
          detail::traceLine(label, "Event completed");
          o.onCompleted();
        });
    // The action runs at most once, so repeated disposal of this handle traces one "isDisposed".
    return Disposable::create([inner, label] {
      detail::traceLine(label, "isDisposed");
      inner.dispose();
    });
  });
}

}  // namespace wombat::rx

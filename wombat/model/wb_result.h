#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "wombat/model/ui_representable_error.h"

namespace wombat {

/// The result of every service call: success with a value, or an error that can be shown.
template <class T>
class WBResult {
 public:
  static WBResult makeSuccess(T value) { return WBResult(std::in_place_index<0>, std::move(value)); }
  static WBResult makeError(UIRepresentableError error) { return WBResult(std::in_place_index<1>, std::move(error)); }

  WBResult(T value)  // NOLINT: implicit so that a service can return its value
      requires(!std::is_same_v<T, UIRepresentableError>)
      : state_(std::in_place_index<0>, std::move(value)) {}
  WBResult(UIRepresentableError error)  // NOLINT: implicit so that a service can return its error
      requires(!std::is_same_v<T, UIRepresentableError>)
      : state_(std::in_place_index<1>, std::move(error)) {}

  /// The value of a success; absent for an error.
  std::optional<T> success() const {
    if (auto p = std::get_if<0>(&state_)) return *p;
    return std::nullopt;
  }
  /// True for a success.
  bool succeed() const { return state_.index() == 0; }
  /// The error of an error; absent for a success.
  std::optional<UIRepresentableError> error() const {
    if (auto p = std::get_if<1>(&state_)) return *p;
    return std::nullopt;
  }

  /// The value of a success without a copy; null for an error.
  const T* successValue() const { return std::get_if<0>(&state_); }
  T* successValue() { return std::get_if<0>(&state_); }
  /// The error without a copy; null for a success.
  const UIRepresentableError* errorValue() const { return std::get_if<1>(&state_); }

 private:
  template <std::size_t I, class A>
  WBResult(std::in_place_index_t<I> tag, A&& payload) : state_(tag, std::forward<A>(payload)) {}

  std::variant<T, UIRepresentableError> state_;
};

}  // namespace wombat

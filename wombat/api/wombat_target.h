#pragma once

#include <concepts>

#include "wombat/platform/http/provider.h"

namespace wombat {

/// The endpoint descriptions of the messaging service's API areas: a typed HTTP target that
/// says so with `static constexpr bool kIsWombatTarget = true`. The conversation area also
/// declares `static constexpr bool kUsesPathRoot = true`, which makes the provider fill
/// "{path_root}" and mark the dialog list with "recipient_type".
template <class T>
concept WombatTarget = http::TargetType<T> && requires {
  { T::kIsWombatTarget } -> std::convertible_to<bool>;
} && T::kIsWombatTarget;

template <class T>
constexpr bool usesPathRoot() {
  if constexpr (requires { T::kUsesPathRoot; }) {
    return T::kUsesPathRoot;
  } else {
    return false;
  }
}

}  // namespace wombat

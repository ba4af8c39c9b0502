#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace wombat {

/// The case of a record's own key set whose raw value is exactly `text`; `names` lists the raw
/// values in declaration order. Keys have no integer form.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> keyFromRawValue(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace wombat

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace wombat::text {

// Enumerations whose cases have fixed texts (JSON keys, channel names, operation names) keep the
// texts in an array in declaration order; these two read it in both directions.

/// The text of `value`; empty for a value outside the enumeration's cases.
template <class Enum, std::size_t N>
constexpr std::string_view enumName(const std::array<std::string_view, N>& names, Enum value) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : std::string_view();
}

/// The case whose text is exactly `text` (case-sensitive); none for any other text.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> enumFromName(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace wombat::text

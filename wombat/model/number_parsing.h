#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wombat {

/// The number that the whole of `text` spells in C's strtod forms (decimal, exponent,
/// hexadecimal, infinity, not-a-number); absent for an absent text, one that starts with white
/// space or NUL, or one with anything after the number.
std::optional<double> doubleFromText(const std::optional<std::string>& text);

/// The decimal integer that the whole of `text` spells: an optional sign and ASCII digits only;
/// absent for anything else or a value outside the signed 64-bit range.
std::optional<std::int64_t> intFromText(const std::optional<std::string>& text);

}  // namespace wombat

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wombat::text {

/// Whether hexadecimal text uses "abcdef" or "ABCDEF"; the places that write hex each fix one.
enum class HexCase { lower, upper };

/// Appends the two hexadecimal digits of `byte`, high nibble first.
inline void appendHexByte(std::string& out, unsigned char byte, HexCase letterCase) {
  const char* digits = letterCase == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
  out.push_back(digits[byte >> 4]);
  out.push_back(digits[byte & 0x0F]);
}

/// The bytes as hexadecimal text, two digits each.
inline std::string hexString(const unsigned char* bytes, std::size_t size, HexCase letterCase) {
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) appendHexByte(out, bytes[i], letterCase);
  return out;
}

/// The value of one hexadecimal digit of either case, or -1 for any other character.
constexpr int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The byte written by the two hexadecimal digits at `text[i]`, or -1 when they are not both there.
constexpr int hexByteAt(std::string_view text, std::size_t i) {
  if (i + 1 >= text.size()) return -1;
  const int high = hexValue(text[i]);
  const int low = hexValue(text[i + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace wombat::text

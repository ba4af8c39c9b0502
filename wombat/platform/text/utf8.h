#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wombat::text {

/// True for a byte that continues a UTF-8 sequence (10xxxxxx): never the start of a code point.
inline bool isUtf8ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The length in bytes of the well-formed UTF-8 sequence that starts at `text[i]`: 1 for ASCII,
/// 2 to 4 for a longer sequence, 0 when the bytes there are not UTF-8 (a stray continuation
/// byte, a truncated sequence, an overlong form, a surrogate or a value above U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

/// True when all of `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

/// Appends `code` as UTF-8; a code that is not a Unicode scalar value (a surrogate, or above
/// U+10FFFF) as U+FFFD.
void appendUtf8(std::string& out, char32_t code);

}  // namespace wombat::text

#pragma once

#include <string>
#include <string_view>

namespace wombat {

// Replaces every known short code, a short-code name between two colons (":smile:"), by the first glyph
// of its emoji. Short codes are taken left to right without overlap; a colon pair around an unknown name
// consumes nothing, so its closing colon may open the next short code. All other bytes, invalid UTF-8
// included, pass through unchanged.
std::string emojiUnescapedString(std::string_view text);

// Replaces every known emoji glyph by ":", its emoji's canonical short-code name and ":". At each
// position the longest glyph wins ("1" U+FE0F U+20E3 is one keycap, not "1" and the rest); matches are
// taken left to right without overlap. All other bytes, invalid UTF-8 included, pass through unchanged.
std::string emojiEscapedString(std::string_view text);

}  // namespace wombat

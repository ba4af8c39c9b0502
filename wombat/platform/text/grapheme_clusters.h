#pragma once

#include <cstddef>
#include <string_view>

namespace wombat::text {

/// The start of the character as the user sees it (an extended grapheme cluster of Unicode's
/// text segmentation, UAX #29) that holds byte `position` of the UTF-8 `text`: `position` itself
/// when a cluster starts there, and the end of the text for a position at or past it. Whether a
/// cluster starts at a place depends on the text before it and the one code point after it only,
/// so nothing further of `text` is read: a caller may pass a text that ends there.
std::size_t graphemeClusterStart(std::string_view text, std::size_t position);

/// The end of the character as the user sees it that holds byte `position` of `text`: the next
/// place where a cluster starts, at most the end of the text.
std::size_t graphemeClusterEnd(std::string_view text, std::size_t position);

}  // namespace wombat::text

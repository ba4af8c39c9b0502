#pragma once

#include <cstddef>
#include <string>

#include "wombat/platform/ui/text_view.h"

namespace wombat {

/// The most characters (Unicode code points) the composer takes for one message: what the
/// messaging service accepts in a message's body.
inline constexpr std::size_t kMaxMessageCharacters = 10000;

/// How much of an edit fits in a message: the bytes of the replacement that fit, and whether
/// that is all of it.
struct FittedEdit {
  std::size_t acceptedBytes = 0;
  bool whole = true;
  /// The cut fell inside one character that alone holds more than a message's characters (a
  /// letter under thousands of marks): no message can take it, so none of it went in.
  bool characterTooLong = false;
};

/// Fits the replacement of `range` of `text` by `replacement` into `maxCharacters`: all of it when
/// the result is short enough (or the replacement no longer than what it replaces), else the
/// longest start of it that ends between two characters as the user sees them (extended
/// grapheme clusters): a character that does not fit whole is left out whole. Looks at no more of
/// the replacement than fits and a message's length past that, which tells whether the character
/// at the cut could fit in any message.
FittedEdit fitMessageLength(const std::string& text, ui::TextRange range, const std::string& replacement,
                            std::size_t maxCharacters = kMaxMessageCharacters);

}  // namespace wombat

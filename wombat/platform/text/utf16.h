#pragma once

#include <string>
#include <string_view>

namespace wombat::text {

/// UTF-8 as UTF-16, each byte that is not part of a well-formed sequence as U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

/// UTF-16 as UTF-8, each lone surrogate as U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

}  // namespace wombat::text

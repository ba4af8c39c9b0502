#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/storage/defaults_value.h"

namespace wombat::storage {

/// The XML property-list form of a suite's content; none when a text or key holds a NUL, which
/// XML cannot carry (it is refused rather than cut).
std::optional<std::string> encodePropertyList(const Dictionary& content);

/// Reads a property list (XML or binary) whose top level is a dictionary. None when the bytes are
/// not such a property list, or when a text or key holds a NUL. Members of kinds that defaults do not hold (data,
/// dates) are skipped.
std::optional<Dictionary> decodePropertyList(std::string_view bytes);

}  // namespace wombat::storage

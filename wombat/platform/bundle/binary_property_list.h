#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "wombat/platform/bundle/property_list.h"

namespace wombat::bundle {

/// Property lists nested deeper than this are refused rather than followed, in either format.
inline constexpr int kMaxPropertyListDepth = 128;
/// 2001-01-01T00:00:00Z, the epoch of property-list dates, in Unix seconds.
inline constexpr std::int64_t kPropertyListEpoch = 978307200;

/// Reads a property list in the binary form ("bplist00") with our own strict reader.
///
/// Every offset, reference and length is checked against the bytes before use, references that
/// lead back to an ancestor are refused, and so are nesting beyond the reader's depth and
/// sharing that would expand to more values than the reader allows. Strings keep every byte,
/// NUL included. Absent for anything that is not a sound binary property list.
std::optional<PlistValue> readBinaryPropertyList(std::string_view bytes);

/// True when `bytes` start with the binary property-list signature ("bplist").
bool looksLikeBinaryPropertyList(std::string_view bytes);

}  // namespace wombat::bundle

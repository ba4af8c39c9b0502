#pragma once

#include <optional>
#include <string>

#include "wombat/platform/json/json_value.h"

namespace wombat {

/// Compact JSON text of `value` in the library's one output form: no white space, object members
/// in the object's own order, raw UTF-8 (invalid bytes become U+FFFD), every "/" written as "\/",
/// a member that holds nothing as null. Absent when the value holds a non-finite double anywhere
/// or nests deeper than `JsonValue::kMaxDepth`.
std::optional<std::string> encodeJson(const JsonValue& value);

/// Appends the encoding of `value` to `out`; false (with `out` partly written) when it fails.
bool appendJson(std::string& out, const JsonValue& value);

/// Appends `text` as a quoted JSON string in the same form.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace wombat

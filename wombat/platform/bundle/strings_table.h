#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wombat::bundle {

/// A localisation table: keys to texts, as a `<lang>.lproj/<table>.strings` file holds them.
using StringsTable = std::map<std::string, std::string>;

/// Reads a `.strings` file: `"key" = "value";` pairs with C and C++ comments, the escapes
/// \n \t \r \" \\ \' \a \b \f \v, octal \ooo and \Uxxxx (UTF-16 units, surrogate pairs joined),
/// unquoted keys and values of letters, digits and _$+/:.-, and `"key";` for a text equal to
/// its key. The bytes are UTF-8, or UTF-16 with a byte-order mark. Absent when the text is not a
/// well-formed table; a later pair with the same key replaces an earlier one.
std::optional<StringsTable> parseStringsTable(std::string_view bytes);

/// Reads the `.strings` file at `path`; absent when it cannot be read or parsed.
std::optional<StringsTable> readStringsTableFile(const std::string& path);

}  // namespace wombat::bundle

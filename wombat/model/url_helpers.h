#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wombat {

/// The query of `url` as a map: a key is the text before its pair's first "=" and the value all
/// that follows it; "+" reads as a blank, values are percent-decoded (the empty
/// text when that fails), a later key replaces an earlier one. Absent when the URL has no query
/// or a pair has no "=".
std::optional<std::map<std::string, std::string>> queryDictionary(std::string_view url);

/// Percent-decodes `text`; absent for a "%" without two hexadecimal digits or bytes that are not
/// UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

/// The uniform type identifier of the file `url` names ("public.png", "public.folder", ...);
/// absent when the file cannot be read.
std::optional<std::string> typeIdentifier(std::string_view url);

/// The name under which the file `url` names is shown; absent when the file cannot be read.
std::optional<std::string> localizedName(std::string_view url);

/// Whether `text` is one link as a whole: a URL with a scheme and host, a web address such as
/// "www.example.com/a", or a mail address; a link followed by other words is not.
bool isValidUrl(std::string_view text);

}  // namespace wombat

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/local_service/recorded_request.h"

namespace wombat::local_service {

// Decodes "%XX" escapes; a "%" without two hexadecimal digits is kept as it is.
// With plusIsSpace, "+" becomes a space (form and query convention).
std::string percentDecode(std::string_view text, bool plusIsSpace);

// Splits "a=1&b=2" into decoded pairs; a pair without "=" has an empty value; empty pieces are skipped.
Pairs parseUrlEncoded(std::string_view text);

// Value of a parameter of a header such as Content-Type ("boundary") or
// Content-Disposition ("name", "filename"); quoted values are unquoted and unescaped.
std::optional<std::string> headerParameter(std::string_view headerValue, std::string_view parameter);

// Media type of a Content-Type value, lower case, without parameters.
std::string mediaType(std::string_view contentType);

// Parses a multipart/form-data body. Returns nothing when the body is not well formed
// (no opening boundary, a part without its header end, no closing boundary).
std::optional<std::vector<MultipartPart>> parseMultipart(std::string_view body, std::string_view boundary);

// Splits a path on "/" and percent-decodes each segment ("+" stays a plus).
std::vector<std::string> splitPathSegments(std::string_view path);

}  // namespace wombat::local_service

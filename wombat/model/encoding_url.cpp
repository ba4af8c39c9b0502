/*
 * Cuts a URL text at its last slash, percent-encodes only the part after it, and joins the two
 * again on request if the result passes a syntax check. The folder part is kept as given, so a
 * blank in it makes url() absent.
 */
#include "wombat/model/encoding_url.h"

#include <cctype>
#include <cstring>

#include "wombat/platform/http/url.h"
#include "wombat/platform/text/hex.h"

namespace wombat {
namespace {

// std::isalnum depends on the C locale; the 0x80 bound keeps the answer to ASCII.
bool isAlnum(unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; }

}  // namespace

// "%" is outside the set too, so a name that is already encoded is encoded again: "a%20b" becomes
// "a%2520b".
std::string percentEncodeForHost(std::string_view text) {
  static const http::CharacterSet kAllowed("-._~!$&'()*+,;=:[]", true);
  return http::percentEncodeBytes(text, kAllowed);
}

bool isWellFormedUrl(std::string_view text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size() || text::hexByteAt(text, i + 1) < 0) return false;
      i += 2;
      continue;
    }
    // strchr also matches the terminating zero, so a NUL byte has to be ruled out first.
    if (isAlnum(c) || (c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=", c))) continue;
    return false;
  }
  // A scheme, when the text starts with one, begins with a letter.
  auto colon = text.find(':');
  auto firstDelimiter = text.find_first_of("/?#");
  // A colon after the first "/", "?" or "#" belongs to the path, query or fragment, so "/a:b"
  // passes.
  if (colon != std::string_view::npos && (firstDelimiter == std::string_view::npos || colon < firstDelimiter)) {
    if (colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) {
      // Not a scheme but a relative path whose first segment holds a colon: not allowed.
      return false;
    }
    for (size_t i = 1; i < colon; ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (!isAlnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
  }
  return true;
}

EncodingURL::EncodingURL(std::string_view text) {
  auto slash = text.rfind('/');
  if (slash == std::string_view::npos) {
    filename = std::string(text);
    urlPath = std::string();
  } else {
    filename = std::string(text.substr(slash + 1));
    urlPath = std::string(text.substr(0, slash + 1));
  }
  escapedFileName = percentEncodeForHost(*filename);
}

std::optional<std::string> EncodingURL::url() const {
  if (!urlPath || !escapedFileName) return std::nullopt;
  std::string joined = *urlPath + *escapedFileName;
  if (!isWellFormedUrl(joined)) return std::nullopt;
  return joined;
}

}  // namespace wombat

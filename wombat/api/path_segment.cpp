#include "wombat/api/path_segment.h"

namespace wombat {

std::string encodedPathSegment(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(id.size());
  for (unsigned char c : id) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    const bool subDelimOrColon = c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' ||
                                 c == '*' || c == '+' || c == ',' || c == ';' || c == '=' || c == ':' || c == '@';
    // "." and ".." alone would be read as path navigation; escape their dots.
    if (unreserved && !(c == '.' && (id == "." || id == ".."))) {
      out.push_back(static_cast<char>(c));
    } else if (subDelimOrColon) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace wombat

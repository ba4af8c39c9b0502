#include "wombat/api/path_segment.h"

#include "wombat/platform/http/url.h"

namespace wombat {

std::string encodedPathSegment(std::string_view id) {
  // "." and ".." alone would be read as path navigation; escape their dots.
  if (id == ".") return "%2E";
  if (id == "..") return "%2E%2E";
  return http::percentEncodeBytes(id, http::CharacterSet::urlPathSegmentAllowed());
}

}  // namespace wombat

#pragma once

#include <string>
#include <string_view>

namespace wombat {

/// `id` percent-encoded as exactly one path segment: every byte outside the segment set
/// (so "/", "?", "#", "%" and any non-ASCII byte) is escaped. Ids come from the service and
/// from push payloads, so they must never add a segment or a query to a request's URL.
std::string encodedPathSegment(std::string_view id);

}  // namespace wombat

/*
 * Builds a one-member JSON object in a single string; key and value both go through
 * appendJsonString, the value as text.
 */
#include "wombat/api/target_support.h"

#include "wombat/platform/json/json_writer.h"

namespace wombat::target_support {

std::string singleMemberJson(std::string_view key, std::string_view value) {
  std::string out = "{";
  appendJsonString(out, key);
  out += ":";
  appendJsonString(out, value);
  out += "}";
  return out;
}

}  // namespace wombat::target_support

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// The status part ("meta") of every answer envelope: the service's status code, its error words
/// and the paging cursors of list answers.
struct Meta {
  std::int64_t status = 0;
  std::optional<std::string> error;
  std::optional<std::string> errorMessage;
  /// Paging cursor: the text the service sent, or the platform's text of a number ("42.0").
  std::optional<std::string> nextAfter;
  /// Paging position taken from the first element of "next_before_position" (else `nextAfter`
  /// when that member is missing).
  std::optional<std::string> nextBeforePosition;

  /// Reads the object of the member "meta"; fails when "status" is not a whole number in 64 bits.
  static Decoded<Meta> decode(const JsonNode& value);

  /// "Error (status: <status>) <error>: <error message>", an absent text counting as empty.
  std::string errorText() const;

  friend bool operator==(const Meta&, const Meta&) = default;
};

}  // namespace wombat

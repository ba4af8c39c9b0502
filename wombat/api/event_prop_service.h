#pragma once

#include <string>
#include <vector>

#include "wombat/api/event_prop_target.h"
#include "wombat/api/wombat_service.h"
#include "wombat/platform/json/json_writer.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

/// Sends the host's user events, service events and user-property operations.
class EventPropService : public WombatService<EventPropTarget> {
 public:
  using WombatService::WombatService;

  /// Sends the operations as one JSON array (each in its own wire form, from its `encode()`).
  /// When the list cannot be encoded nothing is sent and the stream completes without a value.
  template <class Property>
  requires requires(const Property& p) {
    { p.encode() } -> std::convertible_to<JsonValue>;
  }
  rx::Observable<WBResult<WBResponse<JsonValue>>> setUserProperty(const std::vector<Property>& properties) const {
    JsonArray operations;
    for (const auto& property : properties) operations.push_back(property.encode());
    return sendOperations(encodeJson(JsonValue::array(std::move(operations))));
  }

  /// A user event; the parameter text goes as it is, and not at all when empty.
  rx::Observable<WBResult<WBResponse<JsonValue>>> trackEvent(std::string name, std::string params) const;

  /// A service event on behalf of the application; the roles go as a compact JSON array.
  rx::Single<JsonValue> trackServiceEvent(std::string event, std::string eventProps,
                                          const std::vector<std::string>& adminRoles) const;

  /// The compact JSON array text of `roles`.
  static std::string rolesText(const std::vector<std::string>& roles);

 private:
  rx::Observable<WBResult<WBResponse<JsonValue>>> sendOperations(std::optional<std::string> operations) const;
};

}  // namespace wombat

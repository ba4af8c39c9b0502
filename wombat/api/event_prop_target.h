#pragma once

#include <string>
#include <variant>

#include "wombat/api/api_base_url.h"
#include "wombat/platform/http/provider.h"

namespace wombat {

/// The endpoints of user events, service events and user-property operations.
struct EventPropTarget {
  static constexpr bool kIsWombatTarget = true;

  struct SendEvent {
    std::string event;
    std::string params;
  };
  struct SendServiceEvent {
    std::string event;
    std::string eventProps;
    std::string adminRoles;  // already a JSON array text
  };
  struct SendProps {
    std::string operations;  // a JSON array text of the operations
  };
  std::variant<SendEvent, SendServiceEvent, SendProps> value;

  static EventPropTarget sendEvent(std::string event, std::string params) {
    return {SendEvent{std::move(event), std::move(params)}};
  }
  static EventPropTarget sendServiceEvent(std::string event, std::string eventProps, std::string adminRoles) {
    return {SendServiceEvent{std::move(event), std::move(eventProps), std::move(adminRoles)}};
  }
  static EventPropTarget sendProps(std::string operations) { return {SendProps{std::move(operations)}}; }

  std::string baseURL() const { return apiBaseUrl(); }
  std::string path() const;
  http::HttpMethod method() const { return http::HttpMethod::post; }
  http::RequestTask task() const;
  http::HttpHeaders headers() const { return {}; }

  /// "user_id" = "{user_id}" for user events and properties; empty for service events. Nothing
  /// sends it.
  http::Parameters settingFields() const;
};

}  // namespace wombat

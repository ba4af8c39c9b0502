/*
 * Describes the two push-token requests as data. A variant holds the arguments of one call, and
 * the path and form body are derived from whichever alternative is set.
 */
#pragma once

#include <string>
#include <variant>

#include "wombat/api/api_base_url.h"
#include "wombat/platform/http/provider.h"

namespace wombat {

/// The endpoints that register and remove the device's push token.
struct PushTarget {
  static constexpr bool kIsWombatTarget = true;

  struct Send {
    std::string token;
    std::string deviceId;
    std::string type;
    std::string userAgent;
  };
  struct Delete {
    std::string deviceId;
    std::string type;
  };
  std::variant<Send, Delete> value;

  static PushTarget send(std::string token, std::string deviceId, std::string type, std::string userAgent) {
    return {Send{std::move(token), std::move(deviceId), std::move(type), std::move(userAgent)}};
  }
  static PushTarget delete_(std::string deviceId, std::string type) {
    return {Delete{std::move(deviceId), std::move(type)}};
  }

  std::string baseURL() const { return apiBaseUrl(); }
  std::string path() const {
    // The user id stays a placeholder here; for user u1 the route sent is
    // users/u1/pushes_subscribe.
    return std::holds_alternative<Send>(value) ? "users/{user_id}/pushes_subscribe"
                                               : "users/{user_id}/pushes_unsubscribe";
  }
  // Removal is a POST too, so the endpoints differ only in path and form fields.
  http::HttpMethod method() const { return http::HttpMethod::post; }
  http::RequestTask task() const {
    http::Parameters form;
    if (const auto* s = std::get_if<Send>(&value)) {
      form = {{"token", s->token}, {"device_guid", s->deviceId}, {"type", s->type}, {"user_agent", s->userAgent}};
    } else {
      // Reached only when the value is not a Send. With a third alternative in the variant,
      // std::get would throw here.
      const auto& d = std::get<Delete>(value);
      form = {{"device_guid", d.deviceId}, {"type", d.type}};
    }
    return http::RequestTask::bodyParametersWithQuery(std::move(form), http::FormEncoding::body(), {});
  }
  http::HttpHeaders headers() const { return {}; }
};

}  // namespace wombat

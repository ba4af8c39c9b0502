/*
 * Describes the session's POST requests as plain values: a factory puts the parameters into the
 * variant, and path() and task() choose by the alternative it holds. WombatProvider reads these
 * methods to make the endpoint, then fills placeholders and adds authentication, so nothing here
 * needs the network settings.
 */
#pragma once

#include <string>
#include <variant>

#include "wombat/api/api_base_url.h"
#include "wombat/platform/http/provider.h"

namespace wombat {

/// The endpoints of the session: connect, user authentication and presence.
struct UserTarget {
  static constexpr bool kIsWombatTarget = true;

  struct Connect {
    std::string sessionId;
    std::string apiKey;
    bool startSession = true;
    bool includeAutoEvents = false;
    bool includeJsScripts = false;
    bool includePushDomains = false;
    std::string browser;
    std::string os;
    std::string device;
    std::string deviceType;
  };
  struct Auth {
    std::string userId;
    std::string hash;
  };
  struct SetPresence {};
  std::variant<Connect, Auth, SetPresence> value;

  static UserTarget connect(Connect parameters) { return {std::move(parameters)}; }
  static UserTarget auth(std::string userId, std::string hash) { return {Auth{std::move(userId), std::move(hash)}}; }
  static UserTarget setPresence() { return {SetPresence{}}; }

  // Used only when the provider's settings carry no base URL of their own.
  std::string baseURL() const { return apiBaseUrl(); }
  std::string path() const;
  http::HttpMethod method() const { return http::HttpMethod::post; }
  http::RequestTask task() const;
  // Authentication travels in the query, so no header is needed for it.
  http::HttpHeaders headers() const { return {}; }
};

}  // namespace wombat

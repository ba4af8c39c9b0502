#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wombat {

/// The identity of one session with the messaging service, shared by every service, the
/// runtime and the sockets made for that session. A new session always gets a new instance.
class NetworkSettings {
 public:
  /// The kind of session.
  enum class ConnectionType { app, sdk };

  NetworkSettings(ConnectionType connection, std::string token, std::string appId, std::string userId)
      : token(std::move(token)), appId(std::move(appId)), userId(std::move(userId)), connection(connection) {}

  /// The "auth_token" parameter: the token itself for `sdk`; for `app` the service's app-token
  /// prefix, the application id, "-" and the token.
  std::string authToken() const;

  /// The prefix of the `app` form of the token.
  static constexpr const char* kAppTokenPrefix = "app-";

  std::string token;
  std::string appId;
  std::string userId;
  ConnectionType connection;
  /// The API base URL of this session's requests when it is not the library's own ("apiUrl"):
  /// set for a facade made against another service, so two facades can run side by side.
  std::optional<std::string> apiBaseUrl;
};

/// Reads the current session's settings when a request is about to go out (none: no session).
using NetworkSettingsSource = std::function<std::shared_ptr<NetworkSettings>()>;

}  // namespace wombat

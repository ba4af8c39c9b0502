#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "wombat/api/network_settings.h"
#include "wombat/api/wombat_service.h"
#include "wombat/model/json_value.h"
#include "wombat/model/messenger.h"
#include "wombat/model/user.h"
#include "wombat/model/wb_response.h"
#include "wombat/model/wb_result.h"
#include "wombat/platform/rx/observable.h"

namespace wombat {

/// The requests of the user area that the facade sends: connect, authentication, presence,
/// events and user properties.
struct SdkUserTarget {
  static constexpr bool kIsWombatTarget = true;
  enum class Kind { connect, auth, setPresence, event, props, pushSubscribe, pushUnsubscribe };

  Kind kind = Kind::setPresence;
  http::Parameters form;

  std::string baseURL() const;
  std::string path() const;
  http::HttpMethod method() const { return http::HttpMethod::post; }
  http::RequestTask task() const;
  http::HttpHeaders headers() const { return {}; }
};

/// The user and the messenger settings of one session.
using SessionPair = std::pair<User, Messenger>;

/// Sends the user-area requests of one session through its own provider; answers arrive on
/// the main queue. Without settings its requests carry an empty "auth_token".
class SdkUserClient : public WombatService<SdkUserTarget> {
 public:
  explicit SdkUserClient(std::shared_ptr<NetworkSettings> settings);

  /// Opens a session for the API key: one result, then the stream completes; a failed transfer
  /// ends it with the HTTP error.
  rx::Observable<WBResult<SessionPair>> connect(const std::string& apiKey, const std::string& version) const;
  /// Binds the host's user id (proved by an HMAC under the user auth key) to the session.
  rx::Observable<WBResult<std::optional<SessionPair>>> auth(const std::string& userId, const Messenger& messenger,
                                                            const std::optional<User>& oldUser,
                                                            const std::string& userAuthKey) const;
  /// Marks the user online.
  rx::Observable<WBResult<WBResponse<JsonValue>>> setPresence() const;
  /// Sends an event with its parameter text.
  rx::Observable<WBResult<WBResponse<JsonValue>>> trackEvent(const std::string& name, const std::string& params) const;
  /// Sends user-property operations, already in their wire form (a JSON array text).
  rx::Observable<WBResult<WBResponse<JsonValue>>> setUserProperties(const std::string& operationsJson) const;

  /// Registers the device's push token.
  rx::Observable<WBResult<WBResponse<JsonValue>>> sendPushToken(const std::string& token, const std::string& deviceId,
                                                                const std::string& type,
                                                                const std::string& userAgent) const;
  /// Asks the service to forget the device's push token.
  rx::Observable<WBResult<WBResponse<JsonValue>>> deletePushToken(const std::string& deviceId,
                                                                  const std::string& type) const;

  /// The random id of this client's connects: 32 upper-case hexadecimal digits.
  const std::string& sessionId() const { return sessionId_; }

 private:
  std::string sessionId_;
};

/// The HMAC-SHA256 proof of `userId` under `userAuthKey`, as 64 lower-case hexadecimal digits.
std::string userAuthHash(const std::string& userId, const std::string& userAuthKey);

}  // namespace wombat

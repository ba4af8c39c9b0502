/*
 * Builds the connect target, sends presence, and computes the two values authentication rests on:
 * the hash that goes out and the token that comes back. The constructor fixes a session id that
 * connectTarget copies into its target, so repeated connects of one service share it. The
 * templates in the header call connectTarget, authHash and authTokenOf and decode the user record
 * themselves.
 */
#include "wombat/api/user_service.h"

#include <algorithm>

#include "wombat/platform/crypto/hmac.h"
#include "wombat/platform/crypto/uuid.h"
#include "wombat/platform/rx/combine.h"

namespace wombat {

namespace {
// With null settings the provider would leave out auth_token and leave the placeholders unfilled;
// empty sdk settings still send "auth_token=".
std::shared_ptr<NetworkSettings> orEmptySettings(std::shared_ptr<NetworkSettings> settings) {
  if (settings) return settings;
  return std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "", "", "");
}
}  // namespace

// The device is kept by reference and read again for each connect target, so it must outlive the
// service.
UserService::UserService(std::shared_ptr<NetworkSettings> networkSettings, const device::DeviceInfo& device,
                         http::HttpClient& client)
    : WombatService(orEmptySettings(std::move(networkSettings)), client), device_(device) {
  sessionId_ = crypto::randomUuidString();
  sessionId_.erase(std::remove(sessionId_.begin(), sessionId_.end(), '-'), sessionId_.end());
}

UserTarget UserService::connectTarget(std::string key, std::string version) const {
  UserTarget::Connect c;
  c.sessionId = sessionId_;
  c.apiKey = std::move(key);
  c.startSession = true;
  c.includeAutoEvents = false;
  c.includeJsScripts = false;
  c.includePushDomains = false;
  c.browser = "iOS sdk " + version;
  c.os = "iOS " + device_.systemVersion();
  c.device = device_.deviceName();
  c.deviceType = "phone";
  return UserTarget::connect(std::move(c));
}

rx::Observable<WBResult<WBResponse<JsonValue>>> UserService::setPresence() const {
  return requestResult(UserTarget::setPresence(), provider_);
}

rx::Observable<WBResult<WBResponse<JsonValue>>> UserService::requestResult(
    UserTarget target, std::weak_ptr<const WombatProvider<UserTarget>> provider) {
  return http::Provider<UserTarget>::request(std::move(provider), std::move(target))
      .flatMap([](const http::HttpResponse& response) { return decodeResponseResult<JsonValue>(response); });
}

// hmacSha256Hex takes the key first, the reverse of the order here; swapped arguments would still
// compile and give another hash.
std::string UserService::authHash(const std::string& userId, const std::string& userAuthKey) {
  return crypto::hmacSha256Hex(userAuthKey, userId);
}

std::optional<std::optional<std::string>> UserService::authTokenOf(const std::string& body) {
  const auto parsed = JsonValue::parse(body);
  if (!parsed) return std::nullopt;
  const JsonObject* root = parsed->ifObject();
  if (!root || root->empty()) return std::nullopt;
  const std::optional<JsonValue>* data = root->find("data");
  if (!data) return std::nullopt;
  // "data" is read through its text form, so a string holding the JSON of an object works too.
  const std::optional<std::string> dataText = data->has_value() ? (*data)->asStringValue() : std::string();
  if (!dataText) return std::nullopt;
  const auto inner = JsonValue::parse(*dataText);
  if (!inner) return std::nullopt;
  const JsonObject* members = inner->ifObject();
  // The text of "data" did parse, so this is the inner none, which auth reports as "Wrong user
  // serializator" rather than kAuthBodyError.
  if (!members || members->empty()) return std::optional<std::string>();
  const std::optional<JsonValue>* token = members->find("auth_token");
  if (!token) return std::optional<std::string>();
  // A null token counts as present: auth then succeeds with an empty token.
  if (!token->has_value()) return std::optional<std::string>(std::string());
  const auto text = (*token)->asStringValue();
  if (!text) return std::optional<std::string>();
  return std::optional<std::string>(*text);
}

}  // namespace wombat

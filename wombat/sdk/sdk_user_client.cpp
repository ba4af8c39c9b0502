/*
 * Builds the POST requests of the user area and turns their answers into results. A call fills an
 * `SdkUserTarget` with a kind and form fields; the kind selects the path and the inherited
 * provider sends it. `connect` and `auth` take the raw response and decode it step by step, while
 * the other calls leave decoding to the provider's typed request. The messenger settings that
 * `connect` decodes are what a caller hands to `auth`, which returns them unchanged beside the
 * authenticated user.
 */
#include "wombat/sdk/sdk_user_client.h"

#include <algorithm>
#include <cctype>

#include "wombat/api/api_base_url.h"
#include "wombat/api/response_decoding.h"
#include "wombat/platform/crypto/hmac.h"
#include "wombat/platform/crypto/uuid.h"
#include "wombat/platform/device/device_info.h"

namespace wombat {
namespace {

// Replaces null settings with an object of empty strings, so the base service is constructed with
// a real object either way.
std::shared_ptr<NetworkSettings> orEmpty(std::shared_ptr<NetworkSettings> settings) {
  if (settings) return settings;
  return std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "", "", "");
}

std::string newSessionId() {
  std::string id = crypto::randomUuidString();
  // A UUID's 36 characters include four hyphens; dropping them leaves the 32 digits of the id.
  id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
  // The parameter is `unsigned char` because `toupper` is undefined for negative values other than
  // EOF.
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return id;
}

// Delivers the failure as an ordinary value of the stream, so subscribers meet it in their result
// handler and not in their stream error handler.
template <class R>
rx::Observable<R> errorResult(std::string text) {
  return rx::Observable<R>::just(R::makeError(UIRepresentableError::custom(std::move(text))));
}

}  // namespace

std::string SdkUserTarget::baseURL() const { return apiBaseUrl(); }

// The `{user_id}` placeholder is returned as it stands, since the target does not hold the id.
std::string SdkUserTarget::path() const {
  switch (kind) {
    case Kind::connect:
      return "connect";
    case Kind::auth:
      return "auth/userappauth";
    case Kind::setPresence:
      return "users/{user_id}/setpresence";
    case Kind::event:
      return "users/{user_id}/events";
    case Kind::props:
      return "users/{user_id}/props";
    case Kind::pushSubscribe:
      return "users/{user_id}/pushes_subscribe";
    case Kind::pushUnsubscribe:
      return "users/{user_id}/pushes_unsubscribe";
  }
  // Reached only by a value outside the enum; with no `default` above, the compiler can warn when
  // a new kind lacks a path.
  return "";
}

http::RequestTask SdkUserTarget::task() const {
  return http::RequestTask::bodyParametersWithQuery(form, http::FormEncoding::body(), {});
}

// The auth key is the HMAC key and the user id the message; swapping the two arguments would give
// a different digest.
std::string userAuthHash(const std::string& userId, const std::string& userAuthKey) {
  return crypto::hmacSha256Hex(userAuthKey, userId);
}

// The session id is drawn once per client, so repeated connects through one client send the same
// id and a new client starts with another.
SdkUserClient::SdkUserClient(std::shared_ptr<NetworkSettings> settings)
    : WombatService<SdkUserTarget>(orEmpty(std::move(settings))), sessionId_(newSessionId()) {}

rx::Observable<WBResult<SessionPair>> SdkUserClient::connect(const std::string& apiKey,
                                                             const std::string& version) const {
  using Result = WBResult<SessionPair>;
  auto& device = device::SystemDeviceInfo::shared();
  // `version` is sent only inside the browser text: "1.0.33" becomes "iOS sdk 1.0.33".
  SdkUserTarget target{SdkUserTarget::Kind::connect,
                       {{"start_session_random_id", sessionId_},
                        {"api_key", apiKey},
                        {"start_session", true},
                        {"include_auto_events", false},
                        {"include_js_scripts", false},
                        {"include_push_domain", false},
                        {"browser", "iOS sdk " + version},
                        {"os", "iOS " + device.systemVersion()},
                        {"device", device.deviceName()},
                        {"device_type", "phone"},
                        {"token_type", "usersdkios"}}};
  // The qualified name selects the base provider's request, which yields the raw response, so that
  // both models can be decoded from one body.
  return provider_->http::Provider<SdkUserTarget>::request(std::move(target))
      .flatMap([](const http::HttpResponse& response) -> rx::Observable<Result> {
        // Statuses from 400 up become error results; 399 and below go on to decoding.
        if (response.statusCode > 399) {
          return decodeResponseResult<JsonValue>(response).map([](const WBResult<WBResponse<JsonValue>>& r) {
            return Result::makeError(*r.error());
          });
        }
        auto body = JsonValue::parse(response.body);
        // A parse error is carried over as the user's decoding error, so the one check below
        // covers both malformed JSON and an unusable user, and `body.value()` is read afterwards
        // only when parsing succeeded.
        auto user = body ? User::decode(body.value()) : Decoded<User>(body.error());
        if (!user) return errorResult<Result>("connect(withKey: withVersion:) Ошибка десериализации модели User");
        auto messenger = Messenger::decode(body.value());
        if (!messenger) {
          return errorResult<Result>("connect(withKey: withVersion:) Ошибка десериализации модели Messenger");
        }
        return rx::Observable<Result>::just(Result::makeSuccess({user.value(), messenger.value()}));
      });
}

rx::Observable<WBResult<std::optional<SessionPair>>> SdkUserClient::auth(const std::string& userId,
                                                                         const Messenger& messenger,
                                                                         const std::optional<User>& oldUser,
                                                                         const std::string& userAuthKey) const {
  using Result = WBResult<std::optional<SessionPair>>;
  // Only the digest of the user id is sent; the auth key itself stays out of the form.
  SdkUserTarget target{SdkUserTarget::Kind::auth, {{"user_id", userId}, {"hash", userAuthHash(userId, userAuthKey)}}};
  return provider_->http::Provider<SdkUserTarget>::request(std::move(target))
      .flatMap([messenger, oldUser](const http::HttpResponse& response) -> rx::Observable<Result> {
        if (response.statusCode > 399) {
          return decodeResponseResult<JsonValue>(response).map([](const WBResult<WBResponse<JsonValue>>& r) {
            return Result::makeError(*r.error());
          });
        }
        const std::string bodyError = "auth(withUserId: withUserAuthKey:) Ошибка десериализации модели User";
        auto body = JsonValue::parse(response.body);
        if (!body) return errorResult<Result>(bodyError);
        const JsonObject* root = body.value().ifObject();
        // Two levels of absence are told apart here: a null pointer means there is no such key, an
        // empty optional means the key has no value. For "data" both are errors.
        const std::optional<JsonValue>* data = root && !root->empty() ? root->find("data") : nullptr;
        if (!data || !*data) return errorResult<Result>(bodyError);
        auto dataText = (*data)->asStringValue();
        if (!dataText) return errorResult<Result>(bodyError);
        // "data" is JSON text inside a JSON string, hence the second parse: {"data":
        // "{\"auth_token\": \"abc\"}"} yields the token "abc".
        auto inner = JsonValue::parse(*dataText);
        if (!inner) return errorResult<Result>(bodyError);
        const JsonObject* innerObject = inner.value().ifObject();
        const std::optional<JsonValue>* tokenValue =
            innerObject && !innerObject->empty() ? innerObject->find("auth_token") : nullptr;
        if (!tokenValue) return errorResult<Result>("Wrong user serializator");
        // Unlike "data", an "auth_token" key without a value is accepted and gives an empty token;
        // a missing key or a value that does not convert to a string is an error.
        std::optional<std::string> token = *tokenValue ? (*tokenValue)->asStringValue() : std::string();
        if (!token) return errorResult<Result>("Wrong user serializator");
        User user;
        // The user is decoded from the outer body, not from the text in "data". When that fails,
        // the previous user stands in with all its fields, including its id, even if `userId`
        // differs.
        if (auto decoded = User::decode(body.value())) {
          user = decoded.value();
        } else if (oldUser) {
          user = *oldUser;
        } else {
          return errorResult<Result>("Wrong old user");
        }
        // Set last, so the new token replaces whichever one the decoded or the previous user
        // carried.
        user.token = *token;
        return rx::Observable<Result>::just(Result::makeSuccess(SessionPair{user, messenger}));
      });
}

rx::Observable<WBResult<WBResponse<JsonValue>>> SdkUserClient::setPresence() const {
  // The form carries only the state; the user is identified through the path's placeholder.
  return provider_->request<JsonValue>(SdkUserTarget{SdkUserTarget::Kind::setPresence, {{"presence", "online"}}});
}

rx::Observable<WBResult<WBResponse<JsonValue>>> SdkUserClient::trackEvent(const std::string& name,
                                                                          const std::string& params) const {
  // `params` travels as one text field and is not parsed or checked here.
  return provider_->request<JsonValue>(SdkUserTarget{SdkUserTarget::Kind::event, {{"event", name}, {"params", params}}});
}

rx::Observable<WBResult<WBResponse<JsonValue>>> SdkUserClient::setUserProperties(
    const std::string& operationsJson) const {
  // The JSON array is the value of a single form field, not the request body itself.
  return provider_->request<JsonValue>(SdkUserTarget{SdkUserTarget::Kind::props, {{"operations", operationsJson}}});
}

rx::Observable<WBResult<WBResponse<JsonValue>>> SdkUserClient::sendPushToken(const std::string& token,
                                                                             const std::string& deviceId,
                                                                             const std::string& type,
                                                                             const std::string& userAgent) const {
  return provider_->request<JsonValue>(SdkUserTarget{
      SdkUserTarget::Kind::pushSubscribe,
      {{"token", token}, {"device_guid", deviceId}, {"type", type}, {"user_agent", userAgent}}});
}

rx::Observable<WBResult<WBResponse<JsonValue>>> SdkUserClient::deletePushToken(const std::string& deviceId,
                                                                               const std::string& type) const {
  // The token is not sent: the registration is named by device id and type alone, so these need to
  // be the values given to `sendPushToken`.
  return provider_->request<JsonValue>(
      SdkUserTarget{SdkUserTarget::Kind::pushUnsubscribe, {{"device_guid", deviceId}, {"type", type}}});
}

}  // namespace wombat

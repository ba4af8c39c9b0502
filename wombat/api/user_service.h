#pragma once

#include <optional>
#include <string>
#include <utility>

#include "wombat/api/user_target.h"
#include "wombat/api/wombat_service.h"
#include "wombat/model/messenger.h"
#include "wombat/platform/device/device_info.h"
#include "wombat/platform/rx/combine.h"

namespace wombat {

/// What the user service needs of the user record: decoding from a whole reply body and a
/// writable `token`.
template <class U>
concept UserRecord = requires(const JsonValue& body, U& user, std::string token) {
  { U::decode(body) } -> std::same_as<Decoded<U>>;
  user.token = token;
};

/// Opens the session (connect), binds the host's user id to it (authentication, proved by an
/// HMAC of the id) and marks the user online (presence).
class UserService : public WombatService<UserTarget> {
 public:
  /// Without settings the service uses `sdk` settings with empty token, application id and user id.
  explicit UserService(std::shared_ptr<NetworkSettings> networkSettings,
                       const device::DeviceInfo& device = device::SystemDeviceInfo::shared(),
                       http::HttpClient& client = http::HttpClient::shared());

  /// 32 upper-case hexadecimal digits made once per service; every connect carries it.
  const std::string& sessionId() const { return sessionId_; }

  /// Connects with the API key; the reply gives the user and the messenger settings.
  template <UserRecord U>
  rx::Observable<WBResult<std::pair<U, Messenger>>> connect(std::string key, std::string version) const {
    using Result = WBResult<std::pair<U, Messenger>>;
    return http::Provider<UserTarget>::request(provider_, connectTarget(std::move(key), std::move(version)))
        .flatMap([](const http::HttpResponse& response) -> rx::Observable<Result> {
          if (auto failure = errorAnswer<Result>(response)) return *failure;
          const auto body = JsonValue::parse(response.body);
          auto user = body ? U::decode(*body) : Decoded<U>(body.error());
          if (!user)
            return just(Result::makeError(custom("connect(withKey: withVersion:) Ошибка десериализации модели User")));
          auto messenger = Messenger::decode(*body);
          if (!messenger) {
            return just(
                Result::makeError(custom("connect(withKey: withVersion:) Ошибка десериализации модели Messenger")));
          }
          return just(Result::makeSuccess(std::make_pair(std::move(*user), std::move(*messenger))));
        });
  }

  /// Authenticates the host's user id with the HMAC-SHA256 of it under the user auth key. The
  /// result carries the user with the new token (the old user when the reply has none) and the
  /// given messenger settings.
  template <UserRecord U>
  rx::Observable<WBResult<std::optional<std::pair<U, Messenger>>>> auth(std::string newUserId, Messenger messenger,
                                                                        std::optional<U> oldUser,
                                                                        const std::string& userAuthKey) const {
    using Result = WBResult<std::optional<std::pair<U, Messenger>>>;
    const std::string hash = authHash(newUserId, userAuthKey);
    return http::Provider<UserTarget>::request(provider_, UserTarget::auth(std::move(newUserId), hash))
        .flatMap([messenger = std::move(messenger),
                  oldUser = std::move(oldUser)](const http::HttpResponse& response) -> rx::Observable<Result> {
          if (auto failure = errorAnswer<Result>(response)) return *failure;
          const auto token = authTokenOf(response.body);
          if (!token) return just(Result::makeError(custom(std::string(kAuthBodyError))));
          if (!*token) return just(Result::makeError(custom("Wrong user serializator")));
          const auto body = JsonValue::parse(response.body);
          auto decoded = U::decode(*body);
          std::optional<U> user;
          if (decoded) {
            user = std::move(*decoded);
          } else if (oldUser) {
            user = *oldUser;
          } else {
            return just(Result::makeError(custom("Wrong old user")));
          }
          user->token = **token;
          return just(Result::makeSuccess(std::make_pair(std::move(*user), messenger)));
        });
  }

  /// Marks the user online.
  rx::Observable<WBResult<WBResponse<JsonValue>>> setPresence() const;

  /// Sends `target` through `provider`, held weakly, decoded like `setPresence`.
  static rx::Observable<WBResult<WBResponse<JsonValue>>> requestResult(
      UserTarget target, std::weak_ptr<const WombatProvider<UserTarget>> provider);

  /// The "hash" of the authentication: HMAC-SHA256 of the user id under the key, 64 lower-case
  /// hexadecimal digits.
  static std::string authHash(const std::string& userId, const std::string& userAuthKey);

  /// The connect target this service sends for `key` and `version`.
  UserTarget connectTarget(std::string key, std::string version) const;

  static constexpr const char* kAuthBodyError = "auth(withUserId: withUserAuthKey:) Ошибка десериализации модели User";

  /// The new token of an authentication reply: none when the body fails before "auth_token"
  /// is looked at (not JSON, no "data", "data" without a usable text form); a none inside
  /// when "data" has no usable "auth_token".
  static std::optional<std::optional<std::string>> authTokenOf(const std::string& body);

 private:
  // GCC 12 takes the error alternative of a result being moved here for one that may be read
  // uninitialised (a false positive of its variant analysis, seen with some payload types).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  template <class Result>
  static rx::Observable<Result> just(Result result) {
    return rx::Observable<Result>::just(std::move(result));
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  static UIRepresentableError custom(std::string text) { return UIRepresentableError::custom(std::move(text)); }

  /// The outcome of an answer above 399: an error result with the envelope's text, or the
  /// stream's end with the decoding error; none for other statuses.
  template <class Result>
  static std::optional<rx::Observable<Result>> errorAnswer(const http::HttpResponse& response) {
    if (response.statusCode <= 399) return std::nullopt;
    auto envelope = WBResponse<JsonValue>::decode(std::string_view(response.body));
    if (!envelope)
      return rx::Observable<Result>::error(std::make_exception_ptr(DecodingError(envelope.error(), response)));
    return just(Result::makeError(custom(envelope->meta.errorText())));
  }

  const device::DeviceInfo& device_;
  std::string sessionId_;
};

}  // namespace wombat

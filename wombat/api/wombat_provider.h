#pragma once

#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "wombat/api/network_settings.h"
#include "wombat/api/response_decoding.h"
#include "wombat/api/wombat_target.h"
#include "wombat/model/system_console.h"
#include "wombat/platform/http/provider.h"
#include "wombat/platform/http/url.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

/// What every provider of the API areas offers besides sending: replacing its settings.
class WombatProviderProtocol {
 public:
  virtual ~WombatProviderProtocol() = default;
  virtual void set(std::shared_ptr<NetworkSettings> settings) = 0;
};

namespace provider_detail {

/// Replaces every `from` in `text` by `to`, literally.
inline void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

/// Percent-encodes `text` with the URL-query set, keeping the escapes of "/", "?" and "%"
/// that decoding kept, so an id encoded as one path segment stays one segment.
inline std::optional<std::string> encodeKeepingEscapes(std::string_view text) {
  auto isKeptEscape = [&](std::size_t i) {
    if (i + 2 >= text.size()) return false;
    const char hi = text[i + 1];
    const char lo = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
    return (hi == '2' && (lo == 'F' || lo == '5')) || (hi == '3' && lo == 'F');
  };
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || !isKeptEscape(i)) continue;
    auto part = http::percentEncode(text.substr(start, i - start), http::CharacterSet::urlQueryAllowed());
    if (!part) return std::nullopt;
    out += *part;
    out.append(text.substr(i, 3));
    i += 2;
    start = i + 1;
  }
  auto rest = http::percentEncode(text.substr(start), http::CharacterSet::urlQueryAllowed());
  if (!rest) return std::nullopt;
  return out + *rest;
}

/// The URL texts a provider made, by everything each was made from. Making one parses, decodes
/// and encodes the URL (several microseconds); a provider sends few distinct ones.
class UrlMemo {
 public:
  template <class Make>
  std::string get(const std::string& key, Make make) {
    {
      std::lock_guard lock(mutex_);
      if (auto found = entries_.find(key); found != entries_.end()) return found->second;
    }
    std::string made = make();
    std::lock_guard lock(mutex_);
    // Paths that carry ids (a dialog's, a message's) keep coming; the memo starts over rather
    // than grow without end.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_.emplace(key, made);
    return made;
  }

 private:
  static constexpr std::size_t kMaxEntries = 128;
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> entries_;
};

}  // namespace provider_detail

/// The request provider of one API area: fills the path's placeholders from the network
/// settings and adds the authentication parameters to every request. Requests hold it weakly.
template <WombatTarget T>
class WombatProvider : public http::Provider<T>, public WombatProviderProtocol {
 public:
  WombatProvider(std::shared_ptr<NetworkSettings> settings, std::vector<std::shared_ptr<http::Plugin>> plugins,
                 http::HttpClient& client = http::HttpClient::shared())
      : http::Provider<T>(std::move(plugins), client), settings_(std::move(settings)) {}

  void set(std::shared_ptr<NetworkSettings> settings) override { settings_ = std::move(settings); }
  const std::shared_ptr<NetworkSettings>& settings() const { return settings_; }

  http::Endpoint endpoint(const T& target) const override {
    return http::Endpoint{templatedURL(target), target.method(), rewrittenTask(target), target.headers()};
  }

  /// The URL text of `target`: base and path joined, placeholders filled, percent-encoded.
  std::string templatedURL(const T& target) const {
    const std::string base = settings_ && settings_->apiBaseUrl ? *settings_->apiBaseUrl : target.baseURL();
    const std::string path = target.path();
    std::string key = base + '\n' + path;
    if (settings_) {
      key += '\n' + settings_->appId + '\n' + settings_->userId;
      key += settings_->connection == NetworkSettings::ConnectionType::sdk ? "\ns" : "\na";
    }
    return urlMemo_.get(key, [&] { return makeTemplatedURL(base, path); });
  }

  /// The target's task with the authentication parameters added where they travel.
  http::RequestTask rewrittenTask(const T& target) const {
    using Kind = http::RequestTask::Kind;
    http::RequestTask task = target.task();
    switch (task.kind) {
      case Kind::plain:
        return http::RequestTask::withParameters(authorizedParameters(target, {}), http::FormEncoding::query());
      case Kind::parameters:
      case Kind::downloadWithParameters:
        task.parameters = authorizedParameters(target, std::move(task.parameters));
        return task;
      case Kind::bodyDataWithQuery:
      case Kind::multipartWithQuery:
        task.urlParameters = authorizedParameters(target, std::move(task.urlParameters));
        return task;
      case Kind::bodyParametersWithQuery:
        task.parameters = substitutedParameters(std::move(task.parameters));
        task.urlParameters = authorizedParameters(target, std::move(task.urlParameters));
        return task;
      case Kind::data:
      case Kind::uploadMultipart:
      case Kind::download:
        break;
    }
    // No service target sends these kinds; one that does travels as it is, without the
    // authentication a server would then refuse, rather than stopping the host's process.
    SystemConsole::shared().write("Task kind without authentication parameters; sent as it is", "Network");
    return task;
  }

  /// `parameters` with "{app_id}" filled in text values, "auth_token" (with settings),
  /// "recipient_type" (dialog list) and "id_as_string".
  http::Parameters authorizedParameters(const T& target, http::Parameters parameters) const {
    if (settings_) {
      parameters = substitutedParameters(std::move(parameters));
      parameters["auth_token"] = settings_->authToken();
      if constexpr (usesPathRoot<T>()) {
        if (target.path() == "{path_root}/conversations") parameters["recipient_type"] = "sdk";
      }
    }
    parameters["id_as_string"] = "1";
    return parameters;
  }

  /// `parameters` with every "{app_id}" in a text value replaced by the application id.
  http::Parameters substitutedParameters(http::Parameters parameters) const {
    if (!settings_) return parameters;
    for (auto& [key, value] : parameters) {
      if (const std::string* text = value.text()) {
        std::string filled = *text;
        provider_detail::replaceAll(filled, "{app_id}", settings_->appId);
        value = std::move(filled);
      }
    }
    return parameters;
  }

  /// A cold stream of one result per answer, decoded by `decodeResponseResult`; a transport
  /// failure ends it with the `HttpError`. Holds this provider weakly.
  template <class R>
  rx::Observable<WBResult<WBResponse<R>>> request(T target) const {
    return http::Provider<T>::request(std::move(target)).flatMap([](const http::HttpResponse& response) {
      return decodeResponseResult<R>(response);
    });
  }

  /// A cold single value of the answer's data, decoded by `decodeResponseData`; fails with the
  /// `ApiError`, the decoding error or the `HttpError`. Holds this provider weakly.
  template <class R>
  rx::Single<R> requestSingle(T target) const {
    return http::Provider<T>::request(std::move(target))
        .map([](const http::HttpResponse& response) { return decodeResponseData<R>(response); })
        .asSingle();
  }

 private:
  std::string makeTemplatedURL(const std::string& base, const std::string& path) const {
    const auto baseUrl = http::Url::parse(base);
    // A base that does not parse is passed on as it is; the request then fails with badUrl.
    if (!baseUrl) return base + path;
    const std::string joined = baseUrl->appendingPath(path).absoluteString();
    auto text = http::percentDecode(joined, "/?%");
    if (!text) return joined;
    if (settings_) {
      if constexpr (usesPathRoot<T>()) {
        provider_detail::replaceAll(
            *text, "{path_root}",
            settings_->connection == NetworkSettings::ConnectionType::sdk ? "users/{user_id}" : "apps/{app_id}");
      }
      provider_detail::replaceAll(*text, "{app_id}", settings_->appId);
      provider_detail::replaceAll(*text, "{user_id}", settings_->userId);
    }
    return provider_detail::encodeKeepingEscapes(*text).value_or(joined);
  }

  std::shared_ptr<NetworkSettings> settings_;
  mutable provider_detail::UrlMemo urlMemo_;
};

}  // namespace wombat

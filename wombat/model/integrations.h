#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/text/enum_names.h"

namespace wombat {

/// One integration of an outside service with the application as a whole.
struct AppIntegration {
  std::string id;
  std::string type;
  /// Creation time as an integer; absent when missing or not an integer.
  std::optional<std::int64_t> created;
  std::string name;
  bool active = false;
  /// Whatever JSON the server sent (null included); absent only when the member is missing.
  std::optional<JsonValue> settings;
  std::optional<JsonValue> jsonSettings;

  static Decoded<AppIntegration> decode(const JsonValue& value);
  friend bool operator==(const AppIntegration&, const AppIntegration&) = default;
};

/// The application's integrations: the whole JSON value is an array of them.
struct AppIntegrationsContainer {
  std::vector<AppIntegration> items;

  static Decoded<AppIntegrationsContainer> decode(const JsonValue& value);
  friend bool operator==(const AppIntegrationsContainer&, const AppIntegrationsContainer&) = default;
};

/// One integration of an outside service with an operator account (a "django user").
struct DjangoUserIntegration {
  std::string id;
  std::string type;
  /// Creation time as the server's text.
  std::string created;
  /// The operator account's id; the server may send it as a string or an integer.
  std::string djangoUserId;

  static Decoded<DjangoUserIntegration> decode(const JsonValue& value);
  friend bool operator==(const DjangoUserIntegration&, const DjangoUserIntegration&) = default;
};

/// The integrations of one operator account.
struct Integrations {
  std::vector<DjangoUserIntegration> djangoUserIntegrations;
  std::vector<std::string> appActiveIntegrations;

  static Decoded<Integrations> decode(const JsonValue& value);
  friend bool operator==(const Integrations&, const Integrations&) = default;
};

/// The scheduling service's signature of the user.
struct Signature {
  std::string userSignature;

  static Decoded<Signature> decode(const JsonValue& value);
  friend bool operator==(const Signature&, const Signature&) = default;
};

/// The short reply of the calls that create something: the new id, and extra JSON the server may
/// send beside it.
struct SimpleId {
  enum class CodingKeys { id, attachment };
  static constexpr std::array<std::string_view, 2> kCodingKeys = {"id", "attachment"};
  friend std::string_view rawValue(CodingKeys key) { return text::enumName(kCodingKeys, key); }
  static std::optional<CodingKeys> codingKeysFromRawValue(std::string_view text) {
    return text::enumFromName<CodingKeys>(kCodingKeys, text);
  }

  std::string id;
  /// Read when present and not null; absent otherwise.
  std::optional<JsonValue> attachment;

  static Decoded<SimpleId> decode(const JsonValue& value);
  friend bool operator==(const SimpleId&, const SimpleId&) = default;
};

}  // namespace wombat

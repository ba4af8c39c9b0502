#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// The chat-widget settings of the application from the connect reply, and the reply's whole
/// "data" object for the widget pages. Decoded only.
struct Messenger {
  /// The keys of the reply's root.
  enum class RootKeys { data };
  /// The keys of "data".
  enum class DataCodingKeys { app };
  /// The keys of "data"."app".
  enum class AppCodingKeys { settings, name, id };
  /// The keys of "data"."app"."settings".
  enum class SettingsCodingKeys {
    color,
    avatar,
    vkShow,
    vkText,
    viberShow,
    viberText,
    facebookShow,
    facebookText,
    telegramShow,
    telegramText,
    welcomeMessage,
    showPoweredBy,
  };
  static std::string_view rawValue(RootKeys key);
  static std::string_view rawValue(DataCodingKeys key);
  static std::string_view rawValue(AppCodingKeys key);
  static std::string_view rawValue(SettingsCodingKeys key);

  /// Hexadecimal colour text of the widget.
  std::string color;
  std::string name;
  std::string appId;
  bool isVkVisible = false;
  bool isViberVisible = false;
  bool isFacebookVisible = false;
  bool isTelegramVisible = false;
  std::optional<std::string> vkText;
  std::optional<std::string> viberText;
  std::optional<std::string> facebookText;
  std::optional<std::string> telegramText;
  std::string welcomeMessage;
  bool isPoweredByVisible = false;
  /// A file name or a URL.
  std::string avatar;
  /// The whole "data" object of the reply, untouched.
  JsonValue connectData;

  /// Reads the connect reply (its root object, which carries "data"); fails when a required member
  /// is missing or mistyped. The four account texts are absent unless they are strings.
  static Decoded<Messenger> decode(const JsonNode& reply);
};

}  // namespace wombat

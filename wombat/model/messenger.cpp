/*
 * Reads the widget settings out of a connect reply by walking down through "data", "app" and
 * "settings", and supplies the JSON key text for each level. A reader is opened per level and the
 * callbacks fill one shared Messenger, while the root reader finally turns it into either the
 * result or an error. The whole "data" value is also kept, so members not named here still reach
 * the pages.
 */
#include "wombat/model/messenger.h"

#include <array>

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

// The enum has a single value, so the argument is not looked at.
std::string_view Messenger::rawValue(RootKeys) { return "data"; }
std::string_view Messenger::rawValue(DataCodingKeys) { return "app"; }
std::string_view Messenger::rawValue(AppCodingKeys key) {
  switch (key) {
    case AppCodingKeys::settings:
      return "settings";
    case AppCodingKeys::name:
      return "name";
    case AppCodingKeys::id:
      return "id";
  }
  // Reached only by a value cast from outside the enum.
  return {};
}
// The table is indexed by the enum's numeric value, so its order must follow the declaration:
// color is 0 and telegramText is 9. A key inserted in one place only would shift the later names.
std::string_view Messenger::rawValue(SettingsCodingKeys key) {
  static constexpr std::array<std::string_view, 12> kTexts = {
      "messenger_collapsed_color",    "messenger_avatar",
      "messenger_icon_vk_show",       "messenger_icon_vk_text",
      "messenger_icon_viber_show",    "messenger_icon_viber_text",
      "messenger_icon_facebook_show", "messenger_icon_facebook_text",
      "messenger_icon_telegram_show", "messenger_icon_telegram_text",
      "messenger_welcome_message",    "messenger_show_powered_by",
  };
  const auto index = static_cast<std::size_t>(key);
  return index < kTexts.size() ? kTexts[index] : std::string_view();
}

Decoded<Messenger> Messenger::decode(const JsonNode& reply) {
  using S = SettingsCodingKeys;
  Messenger m;
  ObjectReader root(reply);
  root.nested(rawValue(RootKeys::data), [&](ObjectReader& data) {
    // The checks above made "data" an object; its whole value goes to the pages as it is.
    if (auto whole = root.value(rawValue(RootKeys::data))) m.connectData = whole->toValue();
    data.nested(rawValue(DataCodingKeys::app), [&](ObjectReader& app) {
      // Name and id are read before settings, so an error in either is reported ahead of one
      // inside settings.
      app.required(rawValue(AppCodingKeys::name), m.name).required(rawValue(AppCodingKeys::id), m.appId);
      app.nested(rawValue(AppCodingKeys::settings), [&](ObjectReader& settings) {
        // Required members fail the decode when missing or mistyped; the four lenient texts just
        // stay absent.
        settings.required(rawValue(S::color), m.color)
            .required(rawValue(S::avatar), m.avatar)
            .required(rawValue(S::welcomeMessage), m.welcomeMessage)
            .required(rawValue(S::showPoweredBy), m.isPoweredByVisible)
            .required(rawValue(S::vkShow), m.isVkVisible)
            .required(rawValue(S::viberShow), m.isViberVisible)
            .required(rawValue(S::facebookShow), m.isFacebookVisible)
            .required(rawValue(S::telegramShow), m.isTelegramVisible)
            .lenient(rawValue(S::vkText), m.vkText)
            .lenient(rawValue(S::viberText), m.viberText)
            .lenient(rawValue(S::facebookText), m.facebookText)
            .lenient(rawValue(S::telegramText), m.telegramText);
      });
    });
  });
  // All callbacks write into m by reference, so it may be moved out only after the reading is
  // done.
  return root.finish(std::move(m));
}

}  // namespace wombat

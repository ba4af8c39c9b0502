/*
 * Prepares the JSON a widget page starts with: the messenger's connect data gets the provider name
 * and then has its locales rewritten to the language picked from the user's preferences.
 */
#include "wombat/webscreens/pages/widget_settings.h"

#include <cctype>

#include "wombat/model/info_plist.h"
#include "wombat/platform/bundle/bundle.h"

namespace wombat {

std::string widgetLanguage() {
  const auto languages = bundle::preferredLanguages();
  if (languages.empty()) return "en";
  // "ru", "ru-RU", "ru_RU.UTF-8": the language code is what comes before the region.
  std::string code;
  // Only the leading letters count, in lower case: "RU-ru" gives "ru", while "rus" stays "rus" and
  // so selects "en".
  for (char c : languages.front()) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return code == "ru" ? "ru" : "en";
}

void rewriteLocales(JsonValue& settings, const std::string& language) {
  if (JsonObject* object = settings.mutableObject()) {
    // The members go into a new object that replaces the old one after the loop, so nothing is
    // changed while it is being iterated.
    JsonObject edited;
    for (const auto& [key, value] : *object) {
      std::optional<JsonValue> member = value;
      // A member without a value is carried over as it is. A "locale" that is not a string is
      // searched like any other member.
      if (member) {
        if (key == "locale" && member->isString()) {
          member = JsonValue::string(language);
        } else {
          rewriteLocales(*member, language);
        }
      }
      edited.set(key, std::move(member));
    }
    *object = std::move(edited);
  } else if (JsonArray* array = settings.mutableArray()) {
    for (auto& element : *array) rewriteLocales(element, language);
  }
}

std::optional<JsonValue> widgetSettings(const std::optional<Messenger>& messenger, const InfoPlist* plist) {
  if (!messenger) return std::nullopt;
  JsonValue settings = messenger->connectData;
  if (auto provider = plist ? plist->getValue(InfoPlist::Keys::providerName, AppType::sdk) : std::nullopt) {
    settings.append("provider_name", JsonValue::string(*provider));
  }
  rewriteLocales(settings, widgetLanguage());
  return settings;
}

}  // namespace wombat

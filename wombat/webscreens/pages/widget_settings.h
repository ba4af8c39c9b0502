#pragma once

#include <optional>
#include <string>

#include "wombat/model/messenger.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

class InfoPlist;

/// The language the widget pages are shown in: "ru" when the user's first language is Russian,
/// "en" for every other language and when none is known.
std::string widgetLanguage();

/// Sets every string-valued member "locale", at any depth of `settings`, to `language`.
void rewriteLocales(JsonValue& settings, const std::string& language);

/// The settings the chat and pop-up pages are initialised with: the messenger's connect data,
/// with the member "provider_name" from the library's property list `plist` (when given, it has
/// one and the data is an object) and every "locale" in the widget language. Absent without
/// messenger settings.
std::optional<JsonValue> widgetSettings(const std::optional<Messenger>& messenger, const InfoPlist* plist);

}  // namespace wombat

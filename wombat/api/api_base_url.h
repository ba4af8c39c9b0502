#pragma once

#include <optional>
#include <string>

namespace wombat {

/// The built-in API base URL, used when the library's property list has no "apiUrl". It names a
/// reserved domain that never answers: `missingApiUrlReason` lets setup refuse it.
inline constexpr const char* kDefaultApiBaseUrl = "https://api.wombat.example/v1/";

/// The API base URL: the "apiUrl" setting of the library's property list, read on every call,
/// or the built-in default.
std::string apiBaseUrl();

/// Why there is no API address to set up against, as a line for the host's developer: the
/// library's bundle is missing (the text names the folder looked in and the setting that chose
/// it), or its Info.plist is unreadable or has no "apiUrl" (the text names the file and the key).
/// None when "apiUrl" is set.
std::optional<std::string> missingApiUrlReason();

/// The built-in base of the widget pages' CDN, used when the library's property list has no
/// "widgetUrl".
inline constexpr const char* kDefaultWidgetBaseUrl = "https://widgets.example.com/";

/// The widget pages' CDN base: the "widgetUrl" setting of the library's property list, read on
/// every call, or the built-in default; always ending in "/".
std::string widgetBaseUrl();

}  // namespace wombat

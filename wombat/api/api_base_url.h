#pragma once

#include <string>

namespace wombat {

/// The built-in API base URL, used when the library's property list has no "apiUrl".
inline constexpr const char* kDefaultApiBaseUrl = "https://api.wombat.example/v1/";

/// The API base URL: the "apiUrl" setting of the library's property list, read on every call,
/// or the built-in default.
std::string apiBaseUrl();

/// The built-in base of the widget pages' CDN, used when the library's property list has no
/// "widgetUrl".
inline constexpr const char* kDefaultWidgetBaseUrl = "https://widgets.example.com/";

/// The widget pages' CDN base: the "widgetUrl" setting of the library's property list, read on
/// every call, or the built-in default; always ending in "/".
std::string widgetBaseUrl();

}  // namespace wombat

#pragma once

#include <optional>
#include <string_view>

#include "tools/local_service/http_types.h"

namespace wombat::local_service {

// Where the widget pages live below the stand-in's origin, which stands in for the widget CDN:
// the CDN base is the origin followed by "/".
inline constexpr std::string_view kWidgetPagesPath = "/external-widget/test/0.4.4/ios/";

// The stand-in's own widget pages: the chat page ("ios/"), the conversation list ("ios/list/"),
// the pop-up ("ios/popup/") and the scheduling placeholder ("ios/calendly"). Each defines the
// `window.webView` functions that native code calls, shows what it was given in plain HTML, and
// sends its commands as navigations to the bridge scheme. Every page has a test hook,
// `window.standIn`: `send(command, params)` and `sendUrl(url)` send any command, `calls` lists
// the page functions native code called and `completed` the commands native code confirmed.
//
// The page for `path`, or none when `path` names no page.
std::optional<Response> widgetPage(std::string_view path);

}  // namespace wombat::local_service

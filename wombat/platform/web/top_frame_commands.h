#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/web/web_engine.h"

namespace wombat::web {

/// The largest report of the top-frame watcher that is read; a longer one is dropped.
inline constexpr std::size_t kMaxTopFrameReportBytes = 1024 * 1024;

/// The script an engine runs in the top frame of every page only, in a script world of its own
/// that the page's scripts cannot reach, when it cannot tell which frame asked for a navigation
/// (WebKitGTK). It reports every URL of `scheme` that the top document points a frame at (added
/// to the document or given a new `src`) or a clicked link leads to, with the top document's
/// origin, as a JSON text `{"url": ..., "origin": ...}` posted to the message handler
/// `handlerName` of that world. A frame inside the page (of any origin) cannot touch the top
/// document, so it cannot make the watcher report anything.
std::string topFrameCommandWatcher(std::string_view scheme, std::string_view handlerName);

/// The navigation action that one report of the watcher stands for: its URL and origin, asked by
/// the top frame. None when the report is not a JSON object with the URL and origin as texts, or
/// is longer than `kMaxTopFrameReportBytes`.
std::optional<NavigationAction> topFrameCommandAction(std::string_view report);

}  // namespace wombat::web

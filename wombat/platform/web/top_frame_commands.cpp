/*
 * Builds the script that watches a page's top document for command URLs, and turns each text it
 * posts back into a navigation action. The two functions are the ends of one channel: the script
 * writes the keys `url` and `origin` with JSON.stringify, and the reader looks up the same two, so
 * they must change together. Neither function keeps state between calls.
 */
#include "wombat/platform/web/top_frame_commands.h"

#include <cctype>

#include "wombat/platform/json/json_value.h"
#include "wombat/platform/web/script_builder.h"

namespace wombat::web {

namespace {

// Watches the top document; `__scheme` and `__handler` are set in front of it.
constexpr std::string_view kWatcherBody = R"JS(
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[__handler];
  if (!handler) return;
  var prefix = __scheme + ':';
  var report = function (url) {
    if (typeof url !== 'string' || url.slice(0, prefix.length).toLowerCase() !== prefix) return;
    handler.postMessage(JSON.stringify({ url: url, origin: String(window.origin) }));
  };
  var isFrame = function (node) { return node.tagName === 'IFRAME' || node.tagName === 'FRAME'; };
  var look = function (node) {
    if (!node || node.nodeType !== 1) return;
    if (isFrame(node)) report(node.src);
    var inner = node.querySelectorAll ? node.querySelectorAll('iframe, frame') : [];
    for (var i = 0; i < inner.length; i++) report(inner[i].src);
  };
  new MutationObserver(function (records) {
    records.forEach(function (record) {
      if (record.type === 'attributes') {
        if (isFrame(record.target)) report(record.target.src);
      } else {
        record.addedNodes.forEach(look);
      }
    });
  }).observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['src'] });
  document.addEventListener('click', function (event) {
    var link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
    if (link) report(link.href);
  }, true);
)JS";

}  // namespace

std::string topFrameCommandWatcher(std::string_view scheme, std::string_view handlerName) {
  std::string lowered(scheme);
  // The script lower-cases the start of each URL before comparing it with this prefix, so "MyApp"
  // has to become "myapp" here or no URL would match.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The body leaves with `return` when the handler is absent, which is legal only inside a
  // function; the wrapper also keeps its variables out of the global scope.
  std::string script = "(function () {\n  var __scheme = ";
  appendScriptString(script, lowered);
  script += ";\n  var __handler = ";
  appendScriptString(script, handlerName);
  script += ";";
  script += kWatcherBody;
  script += "})();\n";
  return script;
}

std::optional<NavigationAction> topFrameCommandAction(std::string_view report) {
  // Checked before parsing, so an oversized report costs no parse; one of exactly 1048576 bytes is
  // still read.
  if (report.size() > kMaxTopFrameReportBytes) return std::nullopt;
  auto parsed = JsonValue::parse(report);
  if (!parsed.ok()) return std::nullopt;
  const JsonObject* object = parsed->ifObject();
  if (!object) return std::nullopt;
  // Texts only: a number or an object where a URL belongs is no report of the watcher.
  const auto text = [object](std::string_view key) -> const std::string* {
    const std::optional<JsonValue>* member = object->find(key);
    // A missing key and a member holding no value both end as null, like a value of another type.
    return member && *member ? (*member)->ifString() : nullptr;
  };
  const std::string* url = text("url");
  const std::string* origin = text("origin");
  // Only absence is refused: an empty text still passes, as does the origin "null" that the script
  // sends for an opaque origin.
  if (!url || !origin) return std::nullopt;
  NavigationAction action;
  action.url = *url;
  action.origin = *origin;
  // `mainFrame` stays unset, since a report tells who asked and not which frame navigates.
  action.fromTopFrame = true;
  return action;
}

}  // namespace wombat::web

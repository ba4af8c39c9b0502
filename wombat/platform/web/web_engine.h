#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/web/policy_decision.h"

namespace wombat::web {

/// A navigation an engine asks about before it loads anything.
struct NavigationAction {
  /// The URL of the action's request; none when the request has no URL.
  std::optional<std::string> url;
  /// Whether the main frame navigates; none when the engine cannot tell.
  std::optional<bool> mainFrame;
  /// The origin ("https://host[:port]") of the frame that asked; none when the engine cannot tell.
  std::optional<std::string> origin;
  /// Whether the page's top frame asked (its script pointed a frame of its document, or itself,
  /// at the URL); none when the engine cannot tell.
  std::optional<bool> fromTopFrame = std::nullopt;
};

/// Which cached answers a load may use.
enum class CachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData, returnCacheDataElseLoad };

/// A page load: what to load, how to treat the cache, when to give up.
struct LoadRequest {
  std::string url;
  CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
  std::chrono::seconds timeout{60};
};

/// Why a load failed, as the engine reports it.
struct WebError {
  std::string domain;
  int code = 0;
  std::string message;
};

/// The result of a script: the JSON text of its value, or the error it threw.
struct ScriptResult {
  std::optional<std::string> json;
  std::string error;
};
using ScriptCompletion = std::function<void(ScriptResult)>;

/// A picture of a page: 32-bit premultiplied ARGB pixels in native byte order (Cairo's ARGB32).
struct PageSnapshot {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> pixels;
};

/// Media types whose playback waits for a user action.
enum class MediaTypes { none, audio, video, all };

/// Settings an engine is made with.
struct WebConfiguration {
  bool allowsInlineMediaPlayback = false;
  MediaTypes mediaTypesRequiringUserActionForPlayback = MediaTypes::all;
  /// The URL scheme of the pages' commands to native code, when they send any: an engine that
  /// cannot tell which frame asked for a navigation watches the top frame for URLs of this scheme
  /// and reports them as actions of the top frame, beside the navigations themselves.
  std::optional<std::string> commandScheme = std::nullopt;
};

/// Told by an engine of everything a page does; every call comes on the main thread.
class WebEngineDelegate {
 public:
  virtual ~WebEngineDelegate() = default;
  /// Asked before every navigation; answer `decision` at once or later.
  virtual void decidePolicy(const NavigationAction& action, PolicyDecision decision) = 0;
  virtual void didCommit() {}
  virtual void didFinish() {}
  virtual void didFailProvisional(const WebError& error) {}
  virtual void didFail(const WebError& error) {}
  virtual void contentProcessDidTerminate() {}
};

/// A browser engine under a web view: the WebKitGTK engine for real pages, the recording
/// engine for tests. Used on the main thread only.
class WebEngine {
 public:
  virtual ~WebEngine() = default;

  /// The one delegate; it must outlive the engine or be reset to null first.
  virtual void setDelegate(WebEngineDelegate* delegate) = 0;
  virtual void load(const LoadRequest& request) = 0;
  /// Runs `script` in the page's main frame; `completion`, when given, gets its result.
  virtual void evaluateScript(const std::string& script, ScriptCompletion completion = {}) = 0;
  /// The URL of the committed or loading page, if any.
  virtual std::optional<std::string> url() const = 0;
  /// The size in which pages are laid out, in points.
  virtual void setViewportSize(int width, int height) = 0;
  /// A picture of the visible page; none when the engine cannot draw it.
  virtual void takeSnapshot(std::function<void(std::optional<PageSnapshot>)> completion) = 0;
};

}  // namespace wombat::web

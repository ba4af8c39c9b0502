#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/web_test_engine/script_sandbox.h"
#include "wombat/platform/web/web_engine.h"

namespace wombat::web {

/// The engine of unit tests. It loads nothing: it records loads and scripts, runs every script
/// in a `ScriptSandbox` so tests compare the parsed calls, and lets the test play the page's
/// side: navigation actions (with frame and origin), commits, finishes, failures and a dying
/// content process. Everything happens synchronously, in the order the test asks.
class RecordingWebEngine : public WebEngine {
 public:
  /// Told of a script that is not valid JavaScript or throws; by default it prints the script
  /// and aborts, so a broken script fails the test that sent it.
  using InvalidScriptHandler = std::function<void(const std::string& script, const std::string& error)>;

  explicit RecordingWebEngine(WebConfiguration configuration = {});

  // WebEngine
  void setDelegate(WebEngineDelegate* delegate) override { delegate_ = delegate; }
  void load(const LoadRequest& request) override;
  void evaluateScript(const std::string& script, ScriptCompletion completion = {}) override;
  std::optional<std::string> url() const override { return url_; }
  void setViewportSize(int width, int height) override;
  void takeSnapshot(std::function<void(std::optional<PageSnapshot>)> completion) override;

  void setInvalidScriptHandler(InvalidScriptHandler handler) { onInvalidScript_ = std::move(handler); }
  /// Whether scripts and the calls they make are kept for `scripts()` and `calls()` (they are
  /// by default). Scripts run either way; a benchmark turns keeping off so that the engine's
  /// log of a long chat does not count as the page's cost.
  void setKeepsRecords(bool keeps) { keepsRecords_ = keeps; }

  // --- What the library did ---
  const WebConfiguration& configuration() const { return configuration_; }
  const std::vector<LoadRequest>& loads() const { return loads_; }
  const std::vector<std::string>& scripts() const { return scripts_; }
  /// Every call that the scripts made on the stub page, in order.
  const std::vector<ScriptCall>& calls() const { return calls_; }
  /// The calls of one function of `window.webView` (or "document.getElementById", ...).
  std::vector<ScriptCall> calls(const std::string& function) const;
  void clearScripts();
  int viewportWidth() const { return viewportWidth_; }
  int viewportHeight() const { return viewportHeight_; }

  // --- The page's side ---
  /// Asks the delegate about `action`; the returned answer fills in when the delegate decides,
  /// at once or later (none while it has not).
  std::shared_ptr<const std::optional<NavigationPolicy>> navigate(NavigationAction action);
  /// A navigation action that the top frame of the page now committed asked for (its origin
  /// included), as a widget page's command arrives.
  std::shared_ptr<const std::optional<NavigationPolicy>> navigateFromPage(std::string url);
  /// The page at `url` commits: it becomes the current URL, then the delegate hears of it.
  void commit(std::string url);
  void finish();
  void failProvisional(WebError error = {"WebKitNetworkError", -1, "Load failed"});
  void fail(WebError error = {"WebKitNetworkError", -1, "Load failed"});
  void terminateContentProcess();
  /// The whole of a successful load of the last requested URL: action, commit, finish.
  void completeLoad();

 private:
  WebConfiguration configuration_;
  WebEngineDelegate* delegate_ = nullptr;
  ScriptSandbox sandbox_;
  InvalidScriptHandler onInvalidScript_;
  std::optional<std::string> url_;
  std::vector<LoadRequest> loads_;
  std::vector<std::string> scripts_;
  std::vector<ScriptCall> calls_;
  int viewportWidth_ = 0;
  int viewportHeight_ = 0;
  bool keepsRecords_ = true;
};

}  // namespace wombat::web

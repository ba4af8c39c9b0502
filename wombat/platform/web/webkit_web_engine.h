#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/web/web_engine.h"
#include "wombat/platform/web/web_engine_folders.h"

namespace wombat::web {

class GlibMainContextPump;

/// The real engine: a WebKitGTK web view in an offscreen GTK window, driven through the main
/// queue (see `GlibMainContextPump`). WebKitGTK does not tell which frame asked for a navigation:
/// with a command scheme configured, a watcher in the top frame reports that frame's commands. It needs a display (an X
/// server such as Xvfb); without one it cannot be made. WebKit's web process sandbox is the host's business: as root it
/// must be switched off in the environment (WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1) by whoever starts the process,
/// never by the library. Each failed load is logged once with the page's address (without its query) and WebKit's
/// text, and so is a page's HTTP error status (a page WebKit shows as the server sent it).
class WebKitWebEngine : public WebEngine {
 public:
  /// A new engine, or null when GTK cannot open a display. Call on the queue's main thread.
  static std::unique_ptr<WebKitWebEngine> create(const WebConfiguration& configuration,
                                                 runloop::MainQueue& queue = runloop::MainQueue::shared());
  /// Whether GTK can be (or has been) started on a display in this process.
  static bool isAvailable();
  /// The folders that every engine of the process keeps its data and caches in, as WebKit reports
  /// them (fixed by `webEngineFolders()` when the first engine is made).
  static WebEngineFolders websiteDataFolders();

  ~WebKitWebEngine() override;

  void setDelegate(WebEngineDelegate* delegate) override;
  void load(const LoadRequest& request) override;
  void evaluateScript(const std::string& script, ScriptCompletion completion = {}) override;
  std::optional<std::string> url() const override;
  /// Each side is clamped to 0 ... 32,767 device pixels: X cannot hold a larger window.
  void setViewportSize(int width, int height) override;
  void takeSnapshot(std::function<void(std::optional<PageSnapshot>)> completion) override;

  /// Ends the page's web process, as a crash would (the delegate hears of it).
  void terminateContentProcess();

  /// The page's widget (a `GtkWidget*` of type WebKitWebView), for a display that shows it live:
  /// it may move it into a window of its own and must hand it back with `returnNativeView` (or
  /// leave it there: the engine takes it out of any container when it ends).
  void* nativeView() const;
  /// Puts the page's widget back into the engine's own offscreen window (pictures, headless use).
  void returnNativeView();

  struct Impl;

 private:
  explicit WebKitWebEngine(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace wombat::web

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/view.h"
#include "wombat/platform/web/policy_decision.h"
#include "wombat/platform/web/web_engine.h"

namespace wombat::web {

class WebView;

/// Told of a web view's navigations, on the main thread. Without a delegate every navigation is
/// allowed.
class WebViewNavigationDelegate {
 public:
  virtual ~WebViewNavigationDelegate() = default;
  /// Asked before every navigation; answer `decision` at once or later.
  virtual void decidePolicy(WebView& webView, const NavigationAction& action, PolicyDecision decision) {
    decision(NavigationPolicy::allow);
  }
  virtual void didCommit(WebView& webView) {}
  virtual void didFinish(WebView& webView) {}
  virtual void didFailProvisionalNavigation(WebView& webView, const WebError& error) {}
  virtual void didFail(WebView& webView, const WebError& error) {}
  virtual void webContentProcessDidTerminate(WebView& webView) {}
};

/// A view that shows web pages through a browser engine: loads requests, runs scripts whose
/// results the library never reads, and asks its navigation delegate about every navigation.
/// Its scroll view carries the scrolling model the screens set (insets, offset, bounces,
/// indicators, keyboard dismissal); the engine lays pages out at the view's size.
class WebView : public ui::View {
 public:
  /// A web view over `engine`, made with `configuration`. Without an engine (no display to show
  /// pages on) the view stays blank: loads and scripts are dropped with a log line.
  static std::shared_ptr<WebView> make(std::unique_ptr<WebEngine> engine, WebConfiguration configuration,
                                       const ui::Rect& frame = {});
  /// Use `make`: the view is complete only once it is shared.
  WebView(std::unique_ptr<WebEngine> engine, WebConfiguration configuration, const ui::Rect& frame);
  ~WebView() override;

  void load(const LoadRequest& request);
  /// Runs `script` in the page; nothing is read back.
  void evaluateJavaScript(const std::string& script);
  /// The URL of the committed or loading page, if any.
  std::optional<std::string> url() const;

  std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
  /// Held weakly, as the screens own their delegates.
  void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate);

  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  const WebConfiguration& configuration() const { return configuration_; }
  bool hasEngine() const { return engine_ != nullptr; }
  /// The engine; only for a view that has one.
  WebEngine& engine() const { return *engine_; }

  /// Removes the bar above the keyboard. A desktop keyboard has none, so this only counts calls.
  void hideKeyboardAccessoryBar() { ++keyboardAccessoryBarHideCount_; }
  int keyboardAccessoryBarHideCount() const { return keyboardAccessoryBarHideCount_; }

  void layoutSubviews() override;

 private:
  class EngineEvents;

  std::unique_ptr<WebEngine> engine_;
  std::unique_ptr<EngineEvents> events_;
  WebConfiguration configuration_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::weak_ptr<WebViewNavigationDelegate> navigationDelegate_;
  int keyboardAccessoryBarHideCount_ = 0;
  ui::Size viewport_{-1, -1};
};

}  // namespace wombat::web

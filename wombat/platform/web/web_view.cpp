/*
 * Ties a view to the browser engine it owns. Loads, scripts and viewport sizes go down to the
 * engine; navigation questions and page events come back through an EngineEvents object, which
 * looks up the view's delegate afresh for each one. The engine is handed that object as a raw
 * pointer, so the constructor installs it and the destructor takes it away. A view made without an
 * engine stays blank, and its methods test for that before they use the engine.
 */
#include "wombat/platform/web/web_view.h"

#include <cmath>

#include "wombat/platform/log/system_log.h"
#include "wombat/platform/runloop/main_thread.h"

namespace wombat::web {

namespace {

void logNoEngine(std::string_view what) {
  log::SystemLog::write("WombatSDK", "WebView", log::Level::notice,
                        std::string("no web engine (no display): ") + std::string(what) + " dropped");
}

}  // namespace

// Hands the engine's events to the view's navigation delegate of the moment.
class WebView::EngineEvents final : public WebEngineDelegate {
 public:
  explicit EngineEvents(WebView& view) : view_(view) {}

  void decidePolicy(const NavigationAction& action, PolicyDecision decision) override {
    // The shared pointer got here keeps the delegate alive until its call returns, even if that
    // call drops the last other reference to it.
    if (auto delegate = view_.navigationDelegate()) {
      delegate->decidePolicy(view_, action, std::move(decision));
    } else {
      // With no delegate set, or one already destroyed, nobody else would answer, so the
      // navigation is allowed here.
      decision(NavigationPolicy::allow);
    }
  }
  void didCommit() override {
    if (auto delegate = view_.navigationDelegate()) delegate->didCommit(view_);
  }
  void didFinish() override {
    if (auto delegate = view_.navigationDelegate()) delegate->didFinish(view_);
  }
  void didFailProvisional(const WebError& error) override {
    if (auto delegate = view_.navigationDelegate()) delegate->didFailProvisionalNavigation(view_, error);
  }
  void didFail(const WebError& error) override {
    if (auto delegate = view_.navigationDelegate()) delegate->didFail(view_, error);
  }
  void contentProcessDidTerminate() override {
    if (auto delegate = view_.navigationDelegate()) delegate->webContentProcessDidTerminate(view_);
  }

 private:
  WebView& view_;
};

std::shared_ptr<WebView> WebView::make(std::unique_ptr<WebEngine> engine, WebConfiguration configuration,
                                       const ui::Rect& frame) {
  auto view = std::make_shared<WebView>(std::move(engine), configuration, frame);
  // A subview needs its parent's shared ownership, which exists only once it is made.
  view->addSubview(view->scrollView_);
  return view;
}

WebView::WebView(std::unique_ptr<WebEngine> engine, WebConfiguration configuration, const ui::Rect& frame)
    : ui::View(frame),
      engine_(std::move(engine)),
      events_(std::make_unique<EngineEvents>(*this)),
      configuration_(configuration),
      scrollView_(std::make_shared<ui::ScrollView>(ui::Rect{0, 0, frame.width, frame.height})) {
  if (engine_) {
    engine_->setDelegate(events_.get());
  } else {
    logNoEngine("pages of this view are");
  }
  // The scroll view starts at the view's own size and stretches with it both ways, so
  // `layoutSubviews` never has to set its frame.
  scrollView_->setAutoresizingMask(
      ui::AutoresizingMask{ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight});
}

WebView::~WebView() {
  // `events_` is declared after `engine_` and so is destroyed before it; without this the engine
  // would hold a dangling delegate while it is torn down.
  if (engine_) engine_->setDelegate(nullptr);
}

void WebView::load(const LoadRequest& request) {
  WOMBAT_ASSERT_MAIN();
  if (!engine_) return logNoEngine("a page load was");
  engine_->load(request);
}

void WebView::evaluateJavaScript(const std::string& script) {
  WOMBAT_ASSERT_MAIN();
  if (!engine_) return;  // the view's creation said so once
  engine_->evaluateScript(script);
}

std::optional<std::string> WebView::url() const { return engine_ ? engine_->url() : std::nullopt; }

void WebView::setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) {
  navigationDelegate_ = std::move(delegate);
}

void WebView::layoutSubviews() {
  ui::View::layoutSubviews();
  const ui::Size size = bounds().size();
  // `viewport_` starts at -1 by -1, so the first layout passes its size on even when that is 0 by
  // 0. Later layouts reach the engine only after a change, rounded to whole numbers: a width of
  // 374.6 is sent as 375.
  if (size == viewport_) return;
  viewport_ = size;
  if (engine_)
    engine_->setViewportSize(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
}

}  // namespace wombat::web

#include "wombat/platform/web/web_view.h"

#include <cmath>

#include "wombat/platform/runloop/main_thread.h"

namespace wombat::web {

// Hands the engine's events to the view's navigation delegate of the moment.
class WebView::EngineEvents final : public WebEngineDelegate {
 public:
  explicit EngineEvents(WebView& view) : view_(view) {}

  void decidePolicy(const NavigationAction& action, PolicyDecision decision) override {
    if (auto delegate = view_.navigationDelegate()) {
      delegate->decidePolicy(view_, action, std::move(decision));
    } else {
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
  engine_->setDelegate(events_.get());
  scrollView_->setAutoresizingMask(
      ui::AutoresizingMask{ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight});
}

WebView::~WebView() { engine_->setDelegate(nullptr); }

void WebView::load(const LoadRequest& request) {
  WOMBAT_ASSERT_MAIN();
  engine_->load(request);
}

void WebView::evaluateJavaScript(const std::string& script) {
  WOMBAT_ASSERT_MAIN();
  engine_->evaluateScript(script);
}

std::optional<std::string> WebView::url() const { return engine_->url(); }

void WebView::setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) {
  navigationDelegate_ = std::move(delegate);
}

void WebView::layoutSubviews() {
  ui::View::layoutSubviews();
  const ui::Size size = bounds().size();
  if (size == viewport_) return;
  viewport_ = size;
  engine_->setViewportSize(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
}

}  // namespace wombat::web

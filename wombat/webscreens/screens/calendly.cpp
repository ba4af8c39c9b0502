/*
 * Shows a Calendly scheduling page and calls its widget function with a link and a signature when
 * a load finishes. `Calendly::make` builds the screen around a `CalendlyWebView`, which sizes
 * itself and installs a presenter on entering a window. The presenter subscribes to the view's
 * load events and sends the script; leaving the window drops the presenter, and the subscription
 * ends with it. The screen also supplies header views, whose close button pops the chat's
 * navigation stack.
 */
#include "wombat/webscreens/screens/calendly.h"

#include "wombat/model/system_console.h"
#include "wombat/navigation/image_helpers.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/rx/debug.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/web/script_builder.h"

namespace wombat {

namespace {

constexpr const char* kWidgetFunction = "window.webView.initCalendlyWidget";

}  // namespace

// ---- CalendlyWebViewPresenter ----

CalendlyWebViewPresenter::CalendlyWebViewPresenter(const std::shared_ptr<CalendlyWebView>& webView, std::string url,
                                                   std::string signature)
    : webView_(webView), url_(std::move(url)), signature_(std::move(signature)) {
  // A null view leaves the presenter idle, with no load to wait for. The view owns its presenter,
  // so the presenter keeps only a weak pointer back; a strong one would keep both alive for good.
  if (!webView) return;
  // `this` is safe: the subscription ends with the presenter's bag.
  webView->didFinishLoad()
      .asObservable()
      .debug("WEB VIEW")
      .filter([](const bool& loaded) { return loaded; })
      .subscribe([this](const bool&) { initCalendlyWidget(); })
      .disposed(disposeBag_);
}

// Both values go in as string arguments of one object, so the builder does the quoting: a quote or
// backslash in the link stays part of the text. Link `u` and signature `s` give
// `window.webView.initCalendlyWidget(JSON.parse("{\"url\":\"u\",\"signature\":\"s\"}"))`.
std::string CalendlyWebViewPresenter::widgetScript(const std::string& url, const std::string& signature) {
  using web::ScriptArgument;
  // Texts only: the script is always built.
  return web::buildScript(kWidgetFunction, {ScriptArgument::object({{"url", ScriptArgument::string(url)},
                                                                    {"signature", ScriptArgument::string(signature)}})})
      .value_or(std::string());
}

std::string CalendlyWebViewPresenter::loggedWidgetScript(const std::string& url) {
  return widgetScript(url, "<redacted>");
}

void CalendlyWebViewPresenter::initCalendlyWidget() {
  // The log gets its own script with fixed text in the signature's place; the link is written in
  // full. This entry appears even when the view has gone and nothing is sent.
  SystemConsole::shared().write("CALENDLY: " + loggedWidgetScript(url_), "WebView");
  if (auto webView = webView_.lock()) webView->evaluateJavaScript(widgetScript(url_, signature_));
}

// ---- CalendlyWebView ----

std::shared_ptr<CalendlyWebView> CalendlyWebView::make(std::string url, std::string signature,
                                                       WebViewEnvironment environment) {
  return prepared(
      std::make_shared<CalendlyWebView>(Mode::calendly(std::move(url), std::move(signature)), std::move(environment)));
}

CalendlyWebView::CalendlyWebView(Mode mode, WebViewEnvironment environment)
    : WebView(std::move(mode), nullptr, std::move(environment)) {}

void CalendlyWebView::willMoveToWindow(ui::Window* newWindow) {
  WebView::willMoveToWindow(newWindow);
  // A null window means the view is leaving its window.
  if (!newWindow || mode().kind() != Mode::Kind::calendly) {
    setPresenter(nullptr);
    return;
  }
  // The height is computed from the screen, so entering a window again never shrinks it twice.
  ui::Rect frame = this->frame();
  // With a screen 812 high and a bottom inset of 34, the height is 812 - 34 - 56 = 722.
  frame.height = ui::Screen::main().bounds().height - ui::Application::shared().safeArea().bottom - kHeaderRoom;
  setFrame(frame);
  // `shared_from_this` needs the view to be held by a shared pointer already, as `make` arranges.
  auto self = std::static_pointer_cast<CalendlyWebView>(shared_from_this());
  setPresenter(std::make_shared<CalendlyWebViewPresenter>(self, mode().url(), mode().signature()));
}

// ---- Calendly ----

std::shared_ptr<Calendly> Calendly::make(std::string url, std::string signature, WebViewEnvironment environment) {
  return std::make_shared<Calendly>(std::move(url), std::move(signature), std::move(environment));
}

Calendly::Calendly(std::string url, std::string signature, WebViewEnvironment environment)
    : SdkWebViewController(CalendlyWebView::make(std::move(url), std::move(signature), std::move(environment))) {}

std::shared_ptr<ui::View> Calendly::makeLeftView() { return std::make_shared<ui::View>(); }

std::shared_ptr<ui::Button> Calendly::makeCloseItem() {
  auto button = std::make_shared<ui::Button>();
  button->setFrame(ui::Rect{0, 0, 56, 54});
  if (auto image = libraryImageNamed("times-small")) {
    button->setImage(image->withRenderingMode(ui::RenderingMode::alwaysTemplate));
  }
  button->setTintColor(messengerColor());
  // The insets leave the image 56 - 32 = 24 wide and 54 - 28 = 26 high.
  button->setImageEdgeInsets(ui::EdgeInsets{14, 16, 14, 16});
  // Only the chat's own stack leads back to the chat; in a host's stack the item does nothing.
  if (auto navigation = getNavigationController(*this)) {
    // The navigation controller holds this screen, whose bag holds the handler, so a strong
    // capture would form a cycle.
    std::weak_ptr<WBNavigationController> weak = navigation;
    button->controlEvent(ui::ControlEvents::touchUpInside)
        .subscribe([weak](const rx::Unit&) {
          if (auto navigation = weak.lock()) navigation->popViewController(true);
        })
        .disposed(disposeBag_);
  }
  return button;
}

std::shared_ptr<ui::Label> Calendly::makeTitleLabel() {
  auto label = std::make_shared<ui::Label>();
  // The two 56s keep room for an item on either side: a screen 375 wide leaves 263.
  label->setFrame(ui::Rect{4, 0, ui::Screen::main().bounds().width - 56 - 56, 52});
  label->setFont(ui::Font::boldSystemFont(17));
  label->setText("Calendly");
  return label;
}

}  // namespace wombat

/*
 * Loads a web page into a full-screen view once, then keeps the surrounding view below the header
 * on each layout pass, using the application's safe area for both.
 */
#include "wombat/webscreens/screens/sdk_web_view_controller.h"

#include "wombat/navigation/colors.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/screen.h"

namespace wombat {

SdkWebViewController::SdkWebViewController(std::shared_ptr<WebView> webView) : webView_(std::move(webView)) {}

ui::Color SdkWebViewController::messengerColor() const { return colors::mainColor(webView_->repositories().messenger); }

void SdkWebViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  const auto& root = view();
  root->setBackgroundColor(ui::Color::white());
  const ui::Rect screen = ui::Screen::main().bounds();
  webView_->setFrame(ui::Rect{0, 0, screen.width, screen.height});
  root->addSubview(webView_);
  const ui::EdgeInsets safeArea = ui::Application::shared().safeArea();
  // Set before the load starts; safe areas of 44 and 34 give 44 + 34 + 50 = 128.
  webView_->scrollView()->setContentInset(ui::EdgeInsets{0, 0, safeArea.top + safeArea.bottom + kInitialBottomRoom, 0});
  webView_->loadPage();
}

void SdkWebViewController::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  // Only a bottom safe area of exactly zero selects the compact header; otherwise an 812-high
  // screen leaves 812 - 88 = 724.
  const double top = ui::Application::shared().safeArea().bottom == 0 ? kHeaderTopCompact : kHeaderTopTall;
  const ui::Rect screen = ui::Screen::main().bounds();
  view()->setFrame(ui::Rect{0, top, screen.width, screen.height - top});
}

}  // namespace wombat

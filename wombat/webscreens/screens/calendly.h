#pragma once

#include <memory>
#include <string>

#include "wombat/navigation/transition_coordinators.h"
#include "wombat/navigation/wb_change_navigation_bar_protocol.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/label.h"
#include "wombat/sdk/chat_ui.h"
#include "wombat/webscreens/pages/web_view.h"
#include "wombat/webscreens/screens/sdk_web_view_controller.h"

namespace wombat {

class CalendlyWebView;

/// Hands the scheduling page its link and signature each time the page has loaded.
class CalendlyWebViewPresenter : public WebViewPresenter {
 public:
  CalendlyWebViewPresenter(const std::shared_ptr<CalendlyWebView>& webView, std::string url, std::string signature);

  /// The page call with the link and signature as string literals.
  static std::string widgetScript(const std::string& url, const std::string& signature);
  /// The same call with the signature left out, for the log.
  static std::string loggedWidgetScript(const std::string& url);

  /// Logs the call (signature redacted) and sends it to the page.
  void initCalendlyWidget();

 private:
  std::weak_ptr<CalendlyWebView> webView_;
  rx::DisposeBag disposeBag_;
  std::string url_;
  std::string signature_;
};

/// The scheduling page's web view. While it is in a window it holds a presenter that sends the
/// page its link; its height leaves room for the header and the bottom safe area.
class CalendlyWebView : public WebView {
 public:
  /// The header's share of the height besides the bottom safe area.
  static constexpr double kHeaderRoom = 56;

  static std::shared_ptr<CalendlyWebView> make(std::string url, std::string signature,
                                               WebViewEnvironment environment = {});
  /// Use `make`.
  CalendlyWebView(Mode mode, WebViewEnvironment environment);

  void willMoveToWindow(ui::Window* newWindow) override;
};

/// The scheduling screen: the widget's scheduling page for one Calendly link, with a close button
/// in the header that goes back to the chat.
class Calendly : public SdkWebViewController,
                 public WBChangeNavigationBarProtocol,
                 public EntersFromRightScreen,
                 public ChatScreen {
 public:
  static std::shared_ptr<Calendly> make(std::string url, std::string signature, WebViewEnvironment environment = {});
  Calendly(std::string url, std::string signature, WebViewEnvironment environment);

  ChatScreenKind kind() const override { return ChatScreenKind::other; }

  /// The header's views for this screen: nothing on the left, the close button on the right and
  /// the title in the centre. Every call makes new views.
  std::shared_ptr<ui::View> makeLeftView() override;
  std::shared_ptr<ui::View> makeRightView() override { return makeCloseItem(); }
  std::shared_ptr<ui::View> makeCenterView() override { return makeTitleLabel(); }

  /// The close button: pops the top screen of the navigation controller holding this screen.
  std::shared_ptr<ui::Button> makeCloseItem();
  /// The bold "Calendly" title.
  std::shared_ptr<ui::Label> makeTitleLabel();

 private:
  rx::DisposeBag disposeBag_;
};

}  // namespace wombat

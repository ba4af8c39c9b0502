#pragma once

#include <memory>

#include "wombat/navigation/presenter.h"
#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/webscreens/pages/web_view.h"

namespace wombat {

/// The screen that hosts one widget page under the chat header: its view starts below the header
/// bar, the web view inside it keeps the full screen height, and the page gets a bottom inset that
/// keeps its end clear of the bottom safe area and the composer. The page starts loading when the
/// view loads. The message list, the scheduling screen and the dialog list derive from it.
class SdkWebViewController : public ui::ViewController {
 public:
  /// The header's height with the status bar above it: taller on devices with a bottom safe area.
  static constexpr double kHeaderTopCompact = 60;
  static constexpr double kHeaderTopTall = 88;
  /// The room under the page's end when the view loads, besides the safe area.
  static constexpr double kInitialBottomRoom = 50;

  /// Hosts `webView` for the controller's life.
  explicit SdkWebViewController(std::shared_ptr<WebView> webView);

  const std::shared_ptr<WebView>& webView() const { return webView_; }
  /// The messenger colour of the screen's chat (from its page's repositories); black for a screen
  /// of no chat.
  ui::Color messengerColor() const;

  /// White background, the web view added full screen, its first bottom inset, then the page load.
  void viewDidLoad() override;
  /// Places the view below the header on every layout pass.
  void viewDidLayoutSubviews() override;

 private:
  std::shared_ptr<WebView> webView_;
};

/// A generic presenter of a web screen: it only keeps the page view weakly and offers a stream of
/// navigation steps. It subscribes to nothing and emits nothing of its own.
class SdkWebViewControllerPresenter : public WeakObjectPresenter<WebView>, public flow::RelayStepper {
 public:
  void attach(std::shared_ptr<WebView> object) override { setObject(std::move(object)); }

 protected:
  rx::DisposeBag disposeBag;
};

}  // namespace wombat

#pragma once

#include <memory>
#include <string>

#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/webscreens/popup/popup_content_view.h"

namespace wombat {

/// Shows one pop-up campaign over the host's screen: darkens the screen and holds the pop-up card
/// in a whole-screen scroll view, centred when it fits and scrollable when it does not. It closes
/// through the card's close button, the page's closing commands, or when the pop-up repository
/// dismisses its pop-up.
class PopupViewController : public ui::ViewController {
 public:
  /// A controller that listens for its dismissal from the start.
  static std::shared_ptr<PopupViewController> make(std::string popupId, WebViewEnvironment environment = {});
  /// Use `make`; one made with std::make_shared listens for its dismissal once its view loads.
  explicit PopupViewController(std::string popupId, WebViewEnvironment environment = {});

  /// The margin of the card's first width; the first layout replaces that width.
  const double sideOffset = 50;

  const std::string& popupId() const { return popupId_; }
  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<PopupContentView>& popupView() const { return popupView_; }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  /// Escape closes the card.
  bool pressKey(const ui::KeyPress& press) override;

 private:
  /// The main screen's width when the controller was made.
  double width_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<PopupContentView> popupView_;
  std::string popupId_;
  rx::DisposeBag disposeBag_;
  bool dismissalBound_ = false;

  void bindDismissal();
};

/// Presents the pop-up `popupId` on the root controller of the key window; false (and nothing
/// shown) without a key window with a root.
bool presentPopupOverKeyWindow(const std::string& popupId, WebViewEnvironment environment = {});

}  // namespace wombat

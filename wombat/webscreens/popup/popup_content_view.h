#pragma once

#include <memory>
#include <string>

#include "wombat/navigation/menu_button.h"
#include "wombat/navigation/powered_by_view.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/view.h"
#include "wombat/webscreens/pages/popup_web_view.h"

namespace wombat {

class PopupContentView;

/// Keeps a pop-up card in step with the messenger settings while the card is in a window: the
/// powered-by pill goes once the settings say it is not shown.
class PopupContentViewPresenter {
 public:
  explicit PopupContentViewPresenter(const std::shared_ptr<PopupContentView>& view);

  /// Removes the card's powered-by pill.
  void removePoweredByView();

 private:
  std::weak_ptr<PopupContentView> view_;
  rx::DisposeBag disposeBag_;
};

/// The card of a pop-up campaign: the pop-up page, a close button and the powered-by pill. The card
/// takes its height from the page (reported through the pop-up's cell in the pop-up repository)
/// and asks the controller's view to lay out again around it. In portrait the close button sits
/// above the page's right end; in landscape beside its top right corner, outside the card. The card
/// itself never takes a touch: touches beside its parts reach the scroll view beneath.
class PopupContentView : public ui::View {
 public:
  static std::shared_ptr<PopupContentView> make(const std::string& popupId, const ui::Rect& frame,
                                                WebViewEnvironment environment = {});

  const double maxWidth = 350;
  /// The least margin left and right of the card.
  const double sideOffset = 15;
  /// The top margin in landscape and in portrait.
  const double topOffsetSmall = 30;
  const double topOffsetBig = 43;
  /// The gap between the page and the powered-by pill.
  const double topOffsetPowerBy = 10;
  /// The page's height until it reports one.
  static constexpr double kDefaultPageHeight = 50;

  /// The card's width on the main screen: at most `maxWidth`, else the screen less the margins.
  virtual double getWidth() const;
  /// Centred vertically when the card fits with its margin above and below, else the margin.
  virtual double getTopOffset() const;
  /// The page, the pill with its gap when shown, and in portrait the close button above.
  virtual double getContentHeight() const;
  virtual double getCloseButtonX() const;
  /// The tallest page that keeps the card within the screen's height; a taller page is given this
  /// height and scrolls inside the card (a page's height becomes the engine's viewport).
  double maxPageHeight() const;

  const std::shared_ptr<CloseButton>& closeButton() const { return closeButton_; }
  const std::shared_ptr<PopupWebView>& webView() const { return webView_; }
  const std::shared_ptr<PoweredByView>& poweredByView() const { return poweredByView_; }
  const std::shared_ptr<PopupContentViewPresenter>& presenter() const { return presenter_; }

  void layoutSubviews() override;
  void willMoveToWindow(ui::Window* newWindow) override;
  std::shared_ptr<ui::View> hitTest(ui::Point point, const ui::Event* event) override;

 protected:
  struct Construction {};

 public:
  PopupContentView(Construction, const std::string& popupId, const ui::Rect& frame, WebViewEnvironment environment);

 private:
  friend class PopupContentViewPresenter;
  void setUp();
  void setPageHeight(double height);
  void removePoweredByView();

  std::string popupId_;
  std::shared_ptr<CloseButton> closeButton_;
  std::shared_ptr<PopupWebViewPresenter> webViewPresenter_;
  std::shared_ptr<PopupWebView> webView_;
  rx::DisposeBag disposeBag_;
  std::shared_ptr<PoweredByView> poweredByView_;
  std::shared_ptr<PopupContentViewPresenter> presenter_;
};

/// Whether the main screen is wider than high; a square screen counts as portrait.
bool isLandscapeScreen();

}  // namespace wombat

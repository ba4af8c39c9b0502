/*
 * Builds and lays out the pop-up card. A height reported through the pop-up's cell reaches
 * setPageHeight, which limits it, resizes the page and marks the controller's view for layout;
 * that pass then reads the card's width, top offset and content height to place it. The page's
 * frame height is the one stored measure the others derive from. A presenter lives only while the
 * card is in a window and can take the pill away.
 */
#include "wombat/webscreens/popup/popup_content_view.h"

#include <algorithm>
#include <cmath>

#include "wombat/navigation/view_controller_helpers.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/state/popup_repository.h"

namespace wombat {

bool isLandscapeScreen() {
  const ui::Rect screen = ui::Screen::main().bounds();
  return screen.width > screen.height;
}

// --- PopupContentViewPresenter ---

PopupContentViewPresenter::PopupContentViewPresenter(const std::shared_ptr<PopupContentView>& view) : view_(view) {
  const auto& messengerRepository = view->webView()->repositories().messenger;
  if (!messengerRepository) return;        // a card of no chat keeps its pill
  PopupContentViewPresenter* self = this;  // the binding lives in this presenter's own bag
  messengerRepository->messenger()
      .asObservable()
      .subscribe([self](const std::optional<Messenger>& messenger) {
        // Absent settings leave the pill in place. Removal is final for this card, since the pill
        // is made only in setUp.
        if (messenger && !messenger->isPoweredByVisible) self->removePoweredByView();
      })
      .disposed(disposeBag_);
}

void PopupContentViewPresenter::removePoweredByView() {
  if (auto view = view_.lock()) view->removePoweredByView();
}

// --- PopupContentView ---

std::shared_ptr<PopupContentView> PopupContentView::make(const std::string& popupId, const ui::Rect& frame,
                                                         WebViewEnvironment environment) {
  // setUp takes a weak reference through sharedView(), so it runs only once a shared pointer owns
  // the card.
  auto view = std::make_shared<PopupContentView>(Construction{}, popupId, frame, std::move(environment));
  view->setUp();
  return view;
}

// Members are initialised in their declared order: webViewPresenter_ reads the pop-up repository
// from the environment before webView_ takes the environment by move. Declaring webView_ first
// would read a moved-from environment.
PopupContentView::PopupContentView(Construction, const std::string& popupId, const ui::Rect& frame,
                                   WebViewEnvironment environment)
    : ui::View(frame),
      popupId_(popupId),
      closeButton_(CloseButton::make()),
      webViewPresenter_(std::make_shared<PopupWebViewPresenter>(popupId, environment.repositories.popups)),
      webView_(PopupWebView::make(webViewPresenter_, std::move(environment))) {}

void PopupContentView::setUp() {
  closeButton_->setImageEdgeInsets({0, 10, 10, 0});
  addSubview(closeButton_);
  addSubview(webView_);
  webView_->loadPage();
  // The pill does not exist yet and counts as nothing here, so this frame is provisional;
  // layoutSubviews sets the final position and width.
  webView_->setFrame({0, getTopOffset(), getWidth(), kDefaultPageHeight});
  ui::Rect button = closeButton_->frame();
  button.x = getCloseButtonX();
  closeButton_->setFrame(button);
  webViewPresenter_->attach(webView_);

  // The card owns the bag that holds these subscriptions. Capturing a shared pointer in them would
  // form a cycle and keep the card alive.
  std::weak_ptr<PopupContentView> weak = std::static_pointer_cast<PopupContentView>(sharedView());
  const auto& popups = webView_->repositories().popups;
  if (auto popup = popups ? popups->activePopup(popupId_) : std::nullopt) {
    popup->asObservable()
        .subscribe([weak](const std::shared_ptr<PopupEntity>& entity) {
          auto self = weak.lock();
          // A missing entity is passed on as 0, which setPageHeight turns into the default height.
          if (self) self->setPageHeight(entity ? entity->height : 0);
        })
        .disposed(disposeBag_);
  }
  closeButton_->controlEvent(ui::ControlEvents::touchUpInside)
      .subscribe([weak](const rx::Unit&) {
        auto self = weak.lock();
        auto controller = self ? findViewController(*self) : nullptr;
        if (controller) controller->dismiss(true);
      })
      .disposed(disposeBag_);

  poweredByView_ = PoweredByView::make();
  addSubview(poweredByView_);
}

// Turns a reported height into the page's height. On a 375 by 812 screen with the button (56) and
// the pill with its gap (34), a report of 40000 becomes 812 - 90 = 722, 700 stays 700 and 0
// becomes 50.
void PopupContentView::setPageHeight(double height) {
  // Infinity and NaN are handled before std::min, so they end as the default height of 50 and not
  // as the maximum.
  if (!std::isfinite(height) || height < 0) height = 0;
  const double h = std::min(height == 0 ? kDefaultPageHeight : height, maxPageHeight());
  ui::Rect page = webView_->frame();
  page.height = h;
  webView_->setFrame(page);
  // This can run without a pill, either before setUp adds it or after the presenter removed it.
  if (poweredByView_) {
    ui::Rect pill = poweredByView_->frame();
    pill.y = page.height + page.y + topOffsetPowerBy;
    poweredByView_->setFrame(pill);
  }
  setNeedsLayout();
  // The controller's view (card, scroll view, controller view) sizes the card anew.
  if (auto scroll = superview()) {
    if (auto controllerView = scroll->superview()) controllerView->setNeedsLayout();
  }
}

void PopupContentView::removePoweredByView() {
  // Each further emission of hiding settings calls this again, so a pill that is already gone is
  // accepted.
  if (!poweredByView_) return;
  poweredByView_->removeFromSuperview();
  // With the pointer empty, getContentHeight stops counting the pill and its gap, and the card
  // shrinks at the next layout of the controller's view.
  poweredByView_.reset();
}

double PopupContentView::getWidth() const {
  const double screenWidth = ui::Screen::main().bounds().width;
  // The widest card needs 2 * 15 + 350 = 380: a screen 380 wide gives 350, one 375 wide gives 345.
  return screenWidth >= 2 * sideOffset + maxWidth ? maxWidth : screenWidth - 2 * sideOffset;
}

double PopupContentView::getContentHeight() const {
  double pill = 0;
  // A pill of zero height adds no gap either.
  if (poweredByView_ && poweredByView_->frame().height != 0) pill = poweredByView_->frame().height + topOffsetPowerBy;
  const double page = webView_->frame().height;
  return isLandscapeScreen() ? pill + page : pill + page + closeButton_->frame().height;
}

double PopupContentView::maxPageHeight() const {
  // The card's other parts (close button, pill) stay; the page gives way.
  const double chrome = getContentHeight() - webView_->frame().height;
  return std::max(kDefaultPageHeight, ui::Screen::main().bounds().height - chrome);
}

double PopupContentView::getTopOffset() const {
  const double margin = isLandscapeScreen() ? topOffsetSmall : topOffsetBig;
  const double content = getContentHeight();
  const double screenHeight = ui::Screen::main().bounds().height;
  // With a 300 high page in portrait on 812, the content is 390 and 812 > 86 + 390, so the top is
  // ceil(422 / 2) = 211. In landscape on 375, the content is 334 and 60 + 334 is too much, so the
  // margin of 30 is used.
  if (screenHeight > 2 * margin + content) return std::ceil((screenHeight - content) / 2);
  return margin;
}

double PopupContentView::getCloseButtonX() const {
  // The button's height serves as its width here: 345 - 56 = 289 in portrait. In landscape the
  // button starts exactly where the page ends.
  return isLandscapeScreen() ? getWidth() : getWidth() - closeButton_->frame().height;
}

void PopupContentView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double top = isLandscapeScreen() ? 0 : closeButton_->frame().height;
  // The page is placed before the pill, whose y is derived from it. Its height is kept, because
  // setPageHeight decides that.
  webView_->setFrame({0, top, getWidth(), webView_->frame().height});
  ui::Rect button = closeButton_->frame();
  button.x = getCloseButtonX();
  closeButton_->setFrame(button);
  if (poweredByView_) {
    // The pill fits its width in its own layout: it comes first, so the centring uses that width.
    // A later change of width asks this card for another pass.
    poweredByView_->layoutIfNeeded();
    ui::Rect pill = poweredByView_->frame();
    pill.y = webView_->frame().height + webView_->frame().y + topOffsetPowerBy;
    pill.x = (bounds().width - pill.width) / 2;
    poweredByView_->setFrame(pill);
  }
}

void PopupContentView::willMoveToWindow(ui::Window* newWindow) {
  if (newWindow) {
    // Each entry into a window makes a new presenter and thus a new subscription; leaving drops
    // the presenter, and its bag ends the subscription.
    presenter_ = std::make_shared<PopupContentViewPresenter>(std::static_pointer_cast<PopupContentView>(sharedView()));
  } else {
    presenter_.reset();
  }
}

// Asks the subviews from the frontmost back, without first testing the card's own bounds. In
// landscape the close button lies outside those bounds and could not be tapped otherwise.
std::shared_ptr<ui::View> PopupContentView::hitTest(ui::Point point, const ui::Event* event) {
  if (clipsToBounds() || isHidden() || alpha() == 0) return nullptr;
  const auto children = subviews();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (auto found = (*it)->hitTest(convert(point, it->get()), event)) return found;
  }
  return nullptr;
}

}  // namespace wombat

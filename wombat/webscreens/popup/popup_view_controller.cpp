/*
 * Presents the pop-up card in a scroll view over the host's screen and closes it on dismissal. The
 * card is built with a provisional frame, and each layout pass asks it for its width, top offset
 * and content height to place it anew. The subscription to the repository's dismissals is made
 * once, as soon as a shared pointer owns the controller.
 */
#include "wombat/webscreens/popup/popup_view_controller.h"

#include <cmath>

#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/state/popup_repository.h"

namespace wombat {

// popupView_ is declared before popupId_, so the card copies the id before the last initialiser
// moves it. The height of 2000 is provisional like the width, which is 375 - 100 = 275 on a 375
// wide screen.
PopupViewController::PopupViewController(std::string popupId, WebViewEnvironment environment)
    : width_(ui::Screen::main().bounds().width),
      scrollView_(std::make_shared<ui::ScrollView>(ui::Screen::main().bounds())),
      popupView_(PopupContentView::make(popupId, {0, 0, width_ - 2 * sideOffset, 2000}, std::move(environment))),
      popupId_(std::move(popupId)) {
  setModalPresentationStyle(ui::ModalPresentationStyle::overFullScreen);
  setModalTransitionStyle(ui::ModalTransitionStyle::crossDissolve);
  // The card's position is computed from the whole screen, so the scroll view must not add insets
  // of its own.
  scrollView_->setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::never);
  scrollView_->addSubview(popupView_);
  scrollView_->setContentSize(popupView_->frame().size());
  // Leaves 100 of extra scrolling room below the card.
  scrollView_->setContentInset({0, 0, 100, 0});
}

std::shared_ptr<PopupViewController> PopupViewController::make(std::string popupId, WebViewEnvironment environment) {
  auto controller = std::make_shared<PopupViewController>(std::move(popupId), std::move(environment));
  // bindDismissal needs sharedController(), so it follows construction and is not part of the
  // constructor.
  controller->bindDismissal();
  return controller;
}

void PopupViewController::bindDismissal() {
  // make and viewDidLoad both call this; the flag prevents a second subscription.
  if (dismissalBound_) return;
  dismissalBound_ = true;
  std::weak_ptr<ui::ViewController> weak = sharedController();
  const std::string id = popupId_;
  const auto& popups = popupView_->webView()->repositories().popups;
  if (!popups) return;  // a pop-up of no chat closes only by its own controls
  popups->dissmissPopup()
      .asObservable()
      .filter([id](const std::string& dismissed) { return dismissed == id; })
      .subscribe([weak](const std::string&) {
        if (auto self = weak.lock()) self->dismiss(true);
      })
      .disposed(disposeBag_);
}

void PopupViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  bindDismissal();
  view()->setBackgroundColor(ui::Color::black().withAlpha(0.6));
  view()->addSubview(scrollView_);
}

void PopupViewController::viewWillLayoutSubviews() {
  ui::Rect scroll = scrollView_->frame();
  const ui::Rect screen = ui::Screen::main().bounds();
  scroll.width = screen.width;
  scroll.height = screen.height;
  scrollView_->setFrame(scroll);

  // A 300 high page on an 812 by 375 screen gives w = 350, top = 30, x = ceil(462 / 2) = 231 and h
  // = 334. These values use the page height that setPageHeight stored before it asked for this
  // pass.
  const double w = popupView_->getWidth();
  const double top = popupView_->getTopOffset();
  const double x = std::ceil((screen.width - w) / 2);
  const double h = popupView_->getContentHeight();
  popupView_->setFrame({x, top, w, h});
  // The content size follows the card's new height; otherwise a card taller than the screen could
  // not be scrolled to its end.
  scrollView_->setContentSize({w, h});
}

bool presentPopupOverKeyWindow(const std::string& popupId, WebViewEnvironment environment) {
  auto window = ui::Application::shared().keyWindow();
  auto root = window ? ui::rootViewController(*window) : nullptr;
  if (!root) return false;
  root->present(PopupViewController::make(popupId, std::move(environment)), true);
  return true;
}

bool PopupViewController::pressKey(const ui::KeyPress& press) {
  if (press.key != ui::KeyPress::Key::escape) return ui::ViewController::pressKey(press);
  dismiss(true);
  // Escape counts as handled, while other keys go to the base class.
  return true;
}

}  // namespace wombat

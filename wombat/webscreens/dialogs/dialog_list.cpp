/*
 * Lays the list page out in the screen's view, covers it with a panel for every state but `hide`,
 * and builds the header's views. The page is made in the constructor and stays with the base
 * class, from where it is fetched again by a cast. At most one panel is held at a time: the first
 * state to show creates it, later ones update it, and `hide` drops it. Header views are built anew
 * on each call and not kept here.
 */
#include "wombat/webscreens/dialogs/dialog_list.h"

#include "wombat/navigation/image_helpers.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/font.h"
#include "wombat/platform/ui/image_processing.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {

namespace {

constexpr double kHeaderButtonWidth = 56;
constexpr double kHeaderHeight = 52;

}  // namespace

DialogList::DialogList(std::shared_ptr<NavigationViewPresenter> navigationPresenter, WebViewEnvironment environment)
    : SdkWebViewController(DialogListWebView::make(nullptr, std::move(environment))),
      navigationPresenter_(std::move(navigationPresenter)) {}

std::shared_ptr<DialogListWebView> DialogList::dialogListWebView() const {
  // The cast gives null if the web view is not a list page, so callers check the result before
  // using it.
  return std::dynamic_pointer_cast<DialogListWebView>(webView());
}

void DialogList::show(const NavigationViewState& state) {
  if (state.kind() == NavigationViewState::Kind::hide) {
    if (errorView_) {
      errorView_->removeFromSuperview();
      // Without the reset, the next state to show would update a detached panel instead of adding
      // a new one.
      errorView_.reset();
    }
    return;
  }
  if (errorView_) {
    errorView_->update(state);
    return;
  }
  errorView_ = NetworkErrorView::make(state);
  // The panel covers the screen's own area; it does not follow later size changes.
  errorView_->setFrame(view()->bounds());
  errorView_->setAlpha(1);
  view()->addSubview(errorView_);
  view()->bringSubviewToFront(errorView_);
  errorView_->setTintColor(messengerColor());
}

void DialogList::viewDidLayoutSubviews() {
  SdkWebViewController::viewDidLayoutSubviews();
  // Set after the base class's layout, so this frame replaces whatever that step gave the page.
  webView()->setFrame(view()->bounds());
}

std::shared_ptr<ui::View> DialogList::makeLeftView() {
  return std::make_shared<ui::View>(ui::Rect{0, 0, kHeaderButtonWidth, kHeaderHeight});
}

std::shared_ptr<ui::View> DialogList::makeRightView() {
  auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, kHeaderButtonWidth, kHeaderHeight});
  if (auto back = libraryImageNamed("back")) {
    const ui::Image pointingLeft = back->withRenderingMode(ui::RenderingMode::alwaysTemplate);
    // Template mode is asked for again on the mirrored copy, so that the tint set below colours it
    // whatever mode mirroring returns.
    button->setImage(ui::mirrored(pointingLeft).withRenderingMode(ui::RenderingMode::alwaysTemplate));
  }
  button->setTintColor(messengerColor());
  // Leaves 24 by 24 for the image: 56 - 2 * 16 across and 52 - 2 * 14 down.
  button->setImageEdgeInsets({14, 16, 14, 16});
  button->setAccessibilityLabel(localizedBackButtonName());
  // The subscription lives in this list's own dispose bag; a strong pointer in it would keep the
  // list alive for good.
  std::weak_ptr<ui::ViewController> weak = sharedController();
  button->controlEvent(ui::ControlEvents::touchUpInside)
      .subscribe([weak](const rx::Unit&) {
        auto self = weak.lock();
        auto navigation = self ? self->navigationController() : nullptr;
        if (navigation) navigation->popViewController(true);
      })
      .disposed(disposeBag_);
  return button;
}

std::shared_ptr<ui::View> DialogList::makeCenterView() {
  // On a screen 375 wide this is 375 - 2 * 56 = 263.
  const double width = ui::Screen::main().bounds().width - 2 * kHeaderButtonWidth;
  auto label = std::make_shared<ui::Label>(ui::Rect{4, 0, width, kHeaderHeight});
  label->setFont(ui::Font::boldSystemFont(17));
  label->setText(localizedDialogsTitleText());
  return label;
}

}  // namespace wombat

/*
 * Floats a button over the dialog list and ties it to the list's scrolling and to the opening of
 * conversations. `attach` builds the button and registers the presenter as delegate of both button
 * and scroll view. A press then runs the opening chain with no id, and its event pops the list;
 * scroll events compare the offset with the previous one to show or hide the button.
 */
#include "wombat/webscreens/dialogs/new_dialog_button_presenter.h"

#include <cmath>

#include "wombat/navigation/image_helpers.h"
#include "wombat/navigation/view_controller_helpers.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/shape_layer.h"
#include "wombat/screens_core/localized_texts.h"

namespace wombat {

namespace {

// A soft dark shadow with a tighter one in the button's colour under it, both around the disc.
void addDoubleShadow(Hoverix& button, const ui::Color& color) {
  const double size = button.size();
  const ui::Path outline = ui::Path::ellipse(ui::Rect{0, 0, size, size});

  auto outer = std::make_shared<ui::ShapeLayer>();
  outer->setPath(outline);
  outer->setFillColor(color);
  outer->setShadowColor(ui::Color::black());
  outer->setShadowOffset(ui::Size{0, 2});
  outer->setShadowOpacity(0.15);
  outer->setShadowRadius(10);

  auto inner = std::make_shared<ui::ShapeLayer>();
  inner->setPath(outline);
  inner->setFillColor(color);
  inner->setShadowColor(color);
  inner->setShadowOffset(ui::Size{0, 4});
  inner->setShadowOpacity(0.15);
  inner->setShadowRadius(4);

  outer->insertSublayer(inner, 0);
  button.layer()->insertSublayer(outer, 0);
}

}  // namespace

NewDialogButtonPresenter::NewDialogButtonPresenter(DialogOpening openDialog) : openDialog_(std::move(openDialog)) {}

void NewDialogButtonPresenter::attach(ui::View& view, const std::shared_ptr<ui::ScrollView>& scrollView,
                                      ui::Color color) {
  if (button_) return;
  button_ = Hoverix::make();
  button_->setButtonColor(color);
  addDoubleShadow(*button_, color);
  button_->setButtonImage(libraryImageNamed("widget-pencil-icon"));
  button_->setAccessibilityLabel(localizedNewConversationButtonName());
  button_->setFabDelegate(weak_from_this());
  view.addSubview(button_);
  if (scrollView) scrollView->setDelegate(weak_from_this());
}

void NewDialogButtonPresenter::openNewDialog() {
  if (!openDialog_) return;
  // The subscription lives in this object's own bag, so a strong capture could keep the presenter
  // alive through itself.
  std::weak_ptr<NewDialogButtonPresenter> weak = weak_from_this();
  openDialog_(rx::Observable<std::optional<std::string>>::just(std::nullopt))
      .subscribe([weak](const rx::Unit&) {
        auto self = weak.lock();
        if (!self || !self->button_) return;
        auto controller = findViewController(*self->button_);
        auto navigation = controller ? controller->navigationController() : nullptr;
        if (navigation) navigation->popViewController(true);
      })
      .disposed(disposeBag_);
}

void NewDialogButtonPresenter::scrollViewDidScroll(ui::ScrollView& scrollView) {
  const double y = scrollView.contentOffset().y;
  if (lastContentOffset_ > y) {
    if (button_) button_->setHidden(false);
    scrollOffset_ = 0;
  } else if (lastContentOffset_ < y && y > 0) {
    // Zero means that no downward scroll is being measured, which works because offsets of zero or
    // less never get here. Starting at 10, an offset of 110 is exactly 100 away and keeps the
    // button; 120 hides it.
    if (scrollOffset_ == 0) scrollOffset_ = y;
    if (std::fabs(scrollOffset_ - y) > kHideDistance && button_) button_->setHidden(true);
  }
  lastContentOffset_ = y;
}

}  // namespace wombat

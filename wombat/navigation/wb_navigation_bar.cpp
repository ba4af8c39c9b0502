/*
 * Builds the header bar and routes touches through its slots. make constructs the bar together
 * with its blur background, then installBaseSubviews puts that background and the slots into the
 * view tree. The slot getters create a slot the first time they are asked, so installation and
 * later callers share the same objects.
 */
#include "wombat/navigation/wb_navigation_bar.h"

#include "wombat/platform/ui/screen.h"

namespace wombat {

std::shared_ptr<ui::View> WBNavigationBarItem::hitTest(ui::Point point, const ui::Event* event) {
  if (clipsToBounds() || isHidden() || alpha() <= 0 || !isUserInteractionEnabled()) return nullptr;
  // A copy: a hit test may change the tree.
  const auto subviews = this->subviews();
  // The subview added last lies in front, so it is asked first. The point is not tested against
  // the slot's own bounds, which is what lets an overhanging subview be hit.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto hit = (*it)->hitTest((*it)->convertFrom(point, this), event)) return hit;
  }
  return nullptr;
}

std::shared_ptr<WBNavigationBar> WBNavigationBar::make(double height) {
  auto bar = std::make_shared<WBNavigationBar>(Construction{}, height);
  bar->installBaseSubviews();
  return bar;
}

WBNavigationBar::WBNavigationBar(Construction, double height)
    : ui::View(ui::Rect{0, 0, ui::Screen::main().bounds().width, height}), height_(height) {
  blurView_ = std::make_shared<ui::BlurView>(std::nullopt, frame());
  blurView_->setColorTint(ui::Color::white());
  blurView_->setColorTintAlpha(0.9);
  blurView_->setBlurRadius(20);
  blurView_->setAutoresizingMask({ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight});
}

void WBNavigationBar::installBaseSubviews() {
  addSubview(blurView_);
  addSubview(leftView());
  addSubview(centerView());
  addSubview(rightView());
}

const std::shared_ptr<WBNavigationBarItem>& WBNavigationBar::leftView() {
  if (!leftView_) leftView_ = std::make_shared<WBNavigationBarItem>(ui::Rect{0, 0, height_, height_});
  return leftView_;
}

const std::shared_ptr<WBNavigationBarItem>& WBNavigationBar::centerView() {
  if (!centerView_) {
    const double width = ui::Screen::main().bounds().width;
    // The side slots are squares of the bar's height: on a 375-wide screen with height 52 the
    // centre starts at x 52 and is 375 - 104 = 271 wide, ending at 323 where the right slot
    // begins.
    centerView_ = std::make_shared<WBNavigationBarItem>(ui::Rect{height_, 0, width - 2 * height_, height_});
  }
  return centerView_;
}

const std::shared_ptr<WBNavigationBarItem>& WBNavigationBar::rightView() {
  if (!rightView_) {
    const double width = ui::Screen::main().bounds().width;
    rightView_ = std::make_shared<WBNavigationBarItem>(ui::Rect{width - height_, 0, height_, height_});
  }
  return rightView_;
}

}  // namespace wombat

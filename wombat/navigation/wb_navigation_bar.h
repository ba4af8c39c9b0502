#pragma once

#include <memory>

#include "wombat/platform/ui/blur_view.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

/// A slot of a header bar. It never takes a touch itself, only its subviews do, also where they
/// stick out of it; touches on its empty area reach whatever lies below.
class WBNavigationBarItem : public ui::View {
 public:
  using ui::View::View;
  std::shared_ptr<ui::View> hitTest(ui::Point point, const ui::Event* event) override;
};

/// The chat window's header: a full-width strip (52 pt high by default) with a frosted white
/// background and three slots, left, centre and right, that a concrete bar fills.
class WBNavigationBar : public ui::View {
 public:
  /// A bar of `height` as wide as the main screen, with its background and empty slots.
  static std::shared_ptr<WBNavigationBar> make(double height = 52);

 protected:
  struct Construction {};
  /// Adds the background and then the three slots; the second step of every bar's construction.
  void installBaseSubviews();

 public:
  WBNavigationBar(Construction, double height);

  double height() const { return height_; }
  /// The slots, created on first use from the height and the main screen's width at that moment.
  const std::shared_ptr<WBNavigationBarItem>& leftView();
  const std::shared_ptr<WBNavigationBarItem>& centerView();
  const std::shared_ptr<WBNavigationBarItem>& rightView();
  /// Replaces a stored slot; the old one stays in the bar.
  void setLeftView(std::shared_ptr<WBNavigationBarItem> view) { leftView_ = std::move(view); }
  void setCenterView(std::shared_ptr<WBNavigationBarItem> view) { centerView_ = std::move(view); }
  void setRightView(std::shared_ptr<WBNavigationBarItem> view) { rightView_ = std::move(view); }
  const std::shared_ptr<ui::BlurView>& blurView() const { return blurView_; }

 private:
  double height_;
  std::shared_ptr<WBNavigationBarItem> leftView_;
  std::shared_ptr<WBNavigationBarItem> centerView_;
  std::shared_ptr<WBNavigationBarItem> rightView_;
  std::shared_ptr<ui::BlurView> blurView_;
};

}  // namespace wombat

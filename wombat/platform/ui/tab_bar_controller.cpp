/*
 * Keeps a list of child controllers with at most one selected, whose view fills this controller's
 * own. Every change of selection goes through `show`, which swaps the views and pairs the
 * appearance calls around the swap. Replacing the list deselects first, then updates the children
 * and selects the first.
 */
#include "wombat/platform/ui/tab_bar_controller.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"

namespace wombat::ui {

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  WOMBAT_ASSERT_MAIN();
  // A copy, so the loop below does not walk `children_` while controllers are being removed.
  auto keep = children_;
  // Takes the selected view off while its controller is still a child. It also empties
  // `selected_`, so the final `show` does its work even when the same controller comes first
  // again.
  show(nullptr);
  for (const auto& c : keep) {
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
      c->willMoveToParent(nullptr);
      c->removeFromParent();
    }
  }
  for (const auto& c : controllers) {
    if (!c || c->parent().get() == this) continue;
    addChild(c);
    c->didMoveToParent(this);
  }
  // Rebuilt in the order given, without nulls or repeats: A, null, B, A becomes A, B.
  children_.clear();
  for (const auto& c : controllers) {
    if (c && c->parent().get() == this && std::find(children_.begin(), children_.end(), c) == children_.end()) {
      children_.push_back(c);
    }
  }
  show(children_.empty() ? nullptr : children_.front());
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
  WOMBAT_ASSERT_MAIN();
  if (!controller || controller->parent().get() != this) return;
  show(controller);
}

std::size_t TabBarController::selectedIndex() const {
  // With nothing selected the search runs to the end and gives the number of children, one past
  // the last valid index.
  auto it = std::find(children_.begin(), children_.end(), selected_);
  return static_cast<std::size_t>(it - children_.begin());
}

void TabBarController::setSelectedIndex(std::size_t index) {
  if (index < children_.size()) setSelectedViewController(children_[index]);
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
  if (!selected_) return {};
  return {selected_};
}

void TabBarController::show(const std::shared_ptr<ViewController>& controller) {
  if (controller == selected_) return;
  auto old = selected_;
  const auto state = appearanceState();
  // Read once before the swap, so each begin call gets its matching end call.
  const bool onScreen = state == AppearanceState::appeared || state == AppearanceState::appearing;
  if (old && onScreen) old->beginAppearanceTransition(false, false);
  if (controller && onScreen) controller->beginAppearanceTransition(true, false);
  if (old) {
    // `viewIfLoaded` avoids loading a view just to remove it, and a view that has since moved to
    // another parent is left there.
    if (auto v = old->viewIfLoaded(); v && v->superview() == viewIfLoaded()) v->removeFromSuperview();
  }
  selected_ = controller;
  if (controller) {
    const auto& root = view();
    const auto& v = controller->view();
    v->setFrame(root->bounds());
    root->addSubview(v);
  }
  if (old && onScreen) old->endAppearanceTransition();
  if (controller && onScreen) controller->endAppearanceTransition();
}

}  // namespace wombat::ui

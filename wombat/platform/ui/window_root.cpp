/*
 * Ties each window to the controller that fills it through a table keyed by window address, and
 * turns changes of root or visibility into appearance transitions. Setting a root swaps the table
 * entry and the view, with transitions only while the window is visible; later shows and hides
 * find the controller through the table. The table has no lock.
 */
#include "wombat/platform/ui/window_root.h"

#include <map>
#include <vector>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {

namespace {

/// Windows and their roots. A window owns its root; its entry goes with it (see
/// `windowWillBeDestroyed`).
std::map<const Window*, std::shared_ptr<ViewController>>& roots() {
  static std::map<const Window*, std::shared_ptr<ViewController>> table;
  return table;
}

/// The root and, up the chain of presentations, the controllers it presents.
std::vector<std::shared_ptr<ViewController>> presentationChain(const std::shared_ptr<ViewController>& root) {
  std::vector<std::shared_ptr<ViewController>> chain;
  for (auto c = root; c; c = c->presentedViewController()) chain.push_back(c);
  return chain;
}

void disappear(const std::shared_ptr<ViewController>& root) {
  // The chain is a snapshot of owning pointers, so a callback that dismisses a controller neither
  // changes the walk nor frees one midway. Presented controllers go before their presenters.
  auto chain = presentationChain(root);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->beginAppearanceTransition(false, false);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->endAppearanceTransition();
}

void appear(const std::shared_ptr<ViewController>& root) {
  auto chain = presentationChain(root);
  // A controller under a full-screen presentation stays off the screen.
  std::vector<std::shared_ptr<ViewController>> shown;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // With a root, a covering presentation on it and a non-covering one on top, the root is
    // skipped and the other two appear.
    bool covered = i + 1 < chain.size() && coversPresenter(chain[i + 1]->modalPresentationStyle());
    if (!covered) shown.push_back(chain[i]);
  }
  for (const auto& c : shown) c->beginAppearanceTransition(true, false);
  for (const auto& c : shown) c->endAppearanceTransition();
}

}  // namespace

std::shared_ptr<ViewController> rootViewController(const Window& window) {
  auto it = roots().find(&window);
  return it == roots().end() ? nullptr : it->second;
}

void setRootViewController(Window& window, std::shared_ptr<ViewController> controller) {
  WOMBAT_ASSERT_MAIN();
  auto& table = roots();
  std::shared_ptr<ViewController> old;
  if (auto it = table.find(&window); it != table.end()) {
    old = it->second;
    // Erased before any callback runs, so a lookup while the old root disappears finds no root;
    // `old` keeps that controller alive meanwhile.
    table.erase(it);
  }
  if (old == controller) {
    // Setting the same root again only puts back the entry erased above, without transitions.
    if (controller) table[&window] = controller;
    return;
  }
  const bool visible = !window.isHidden();
  if (old) {
    if (visible) disappear(old);
    // A view that was never loaded isn't loaded just to be removed, and one that has moved to
    // another parent stays there.
    if (auto v = old->viewIfLoaded(); v && v->superview().get() == &window) v->removeFromSuperview();
  }
  if (!controller) return;
  table[&window] = controller;
  const auto& view = controller->view();
  view->setFrame(window.bounds());
  view->setAutoresizingMask({AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight});
  window.insertSubview(view, 0);
  if (visible) appear(controller);
}

void windowWillBeDestroyed(const Window& window) {
  auto& table = roots();
  auto it = table.find(&window);
  if (it == table.end()) return;
  auto controller = std::move(it->second);
  // The table lets go first; the local pointer keeps the controller alive through its
  // disappearance.
  table.erase(it);
  if (controller && !window.isHidden()) disappear(controller);
}

void windowVisibilityDidChange(Window& window) {
  WOMBAT_ASSERT_MAIN();
  auto controller = rootViewController(window);
  if (!controller) return;
  if (window.isHidden()) {
    disappear(controller);
  } else {
    appear(controller);
  }
}

}  // namespace wombat::ui

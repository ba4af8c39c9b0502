#include "wombat/platform/desktop/atk_accessible_elements.h"

#include <algorithm>

#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/web/web_view.h"

namespace wombat::desktop {

namespace {

bool hidesItsTree(const ui::View& view) {
  return view.isHidden() || view.alpha() <= 0.01 || view.accessibilityElementsHidden();
}

void collect(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<ui::View>>& found, int depth) {
  // Element lists may point back up the tree; a screen is never this deep.
  if (depth > 256 || hidesItsTree(*view)) return;
  // A page is one element: its content is the engine's, below the element.
  if (view->isAccessibilityElement() || dynamic_cast<const web::WebView*>(view.get()) != nullptr) {
    if (std::find(found.begin(), found.end(), view) == found.end()) found.push_back(view);
    return;
  }
  std::vector<std::shared_ptr<ui::View>> children;
  if (const auto& listed = view->accessibilityElements()) {
    for (const auto& weak : *listed) {
      if (auto child = weak.lock()) children.push_back(std::move(child));
    }
  } else {
    children = view->subviews();
  }
  // The frontmost modal view stands for every sibling behind it.
  auto firstShown = children.begin();
  for (auto it = children.begin(); it != children.end(); ++it) {
    if ((*it)->accessibilityViewIsModal() && !hidesItsTree(**it)) firstShown = it;
  }
  for (auto it = firstShown; it != children.end(); ++it) collect(*it, found, depth + 1);
}

// An opaque window hides what lies wholly behind it: a reader must not offer a control the user
// cannot see (the floating button under the open chat).
bool covers(const ui::Window& above, const ui::Window& below) {
  const auto background = above.backgroundColor();
  return above.alpha() >= 1 && background && background->a >= 1 && above.frame().contains(below.frame());
}

}  // namespace

std::vector<std::shared_ptr<ui::View>> accessibleElements(const std::vector<std::shared_ptr<ui::Window>>& windows) {
  std::vector<std::shared_ptr<ui::Window>> ordered;
  for (const auto& window : windows) {
    if (window && !window->isHidden()) ordered.push_back(window);
  }
  // Topmost first: a higher level, and among equals the later one, stands in front.
  std::reverse(ordered.begin(), ordered.end());
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a->windowLevel() > b->windowLevel(); });
  std::vector<std::shared_ptr<ui::View>> found;
  std::vector<std::shared_ptr<ui::Window>> read;
  for (const auto& window : ordered) {
    if (std::any_of(read.begin(), read.end(), [&](const auto& above) { return covers(*above, *window); })) continue;
    collect(window, found, 0);
    if (window->accessibilityViewIsModal()) break;
    read.push_back(window);
  }
  return found;
}

std::string accessibleName(const ui::View& view) {
  if (const auto& label = view.accessibilityLabel(); label && !label->empty()) return *label;
  if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && label->text()) return *label->text();
  if (const auto* button = dynamic_cast<const ui::Button*>(&view)) return button->currentTitle().value_or("");
  return {};
}

}  // namespace wombat::desktop

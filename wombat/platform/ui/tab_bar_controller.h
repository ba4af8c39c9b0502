#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "wombat/platform/ui/view_controller.h"

namespace wombat::ui {

/// Shows one of several controllers at a time, the selected one; switching takes the old one off
/// the screen and puts the new one on it (no tab bar is drawn).
class TabBarController : public ViewController {
 public:
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
  /// Replaces the controllers; the first one becomes selected (none when empty).
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  std::shared_ptr<ViewController> selectedViewController() const { return selected_; }
  /// Selects `controller` if it is one of this controller's.
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);
  std::size_t selectedIndex() const;
  void setSelectedIndex(std::size_t index);

  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  void show(const std::shared_ptr<ViewController>& controller);

  std::shared_ptr<ViewController> selected_;
};

}  // namespace wombat::ui

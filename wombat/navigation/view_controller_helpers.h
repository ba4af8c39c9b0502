#pragma once

#include <functional>
#include <memory>

#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/ui/alert_controller.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/pan_gesture_recognizer.h"
#include "wombat/platform/ui/view.h"
#include "wombat/platform/ui/view_controller.h"

namespace wombat {

/// A navigation controller that shows its own header bar in place of the platform's, and may
/// have a presenter of that bar that emits steps.
class NavigationBarProvider {
 public:
  virtual ~NavigationBarProvider() = default;
  /// The header bar shown now; none when none is set or it is gone.
  virtual std::shared_ptr<ui::View> navigationBarView() const = 0;
  /// The header bar's presenter as a stepper; none when there is none.
  virtual std::shared_ptr<flow::Stepper> navigationBarStepper() const { return nullptr; }
};

/// The controller on top of `base`, or of the key window's root when `base` is none: down the
/// last screen of navigation stacks, the selected tab of tab bars and the chain of presented
/// controllers. None without a base and a key window with a root.
std::shared_ptr<ui::ViewController> getTopViewController(std::shared_ptr<ui::ViewController> base = nullptr);

/// The controller that owns `view` or its nearest ancestor; none outside every controller.
std::shared_ptr<ui::ViewController> findViewController(const ui::View& view);

/// The header bar of `controller`: its own for a controller with one, else the platform bar.
std::shared_ptr<ui::View> getNavigationBarView(ui::NavigationController& controller);

/// The stepper of `controller`'s header-bar presenter; none for a plain navigation controller.
std::shared_ptr<flow::Stepper> getNavigationBarStepper(ui::NavigationController& controller);

/// An alert with attributed texts (none for either leaves it unset).
std::shared_ptr<ui::AlertController> makeAlertController(std::optional<ui::AttributedString> attributedTitle,
                                                         std::optional<ui::AttributedString> attributedMessage,
                                                         ui::AlertStyle preferredStyle);

/// Presents `alert` on the topmost controller of the key window. Without one nothing is shown and
/// `completion` is not called.
void presentOnTop(const std::shared_ptr<ui::AlertController>& alert, bool animated,
                  std::function<void()> completion = {});

/// Makes `view` follow a pan: moves its centre by the recognizer's translation in the superview,
/// then resets that translation, so the view follows the finger step by step.
void draggedAction(ui::View& view, ui::PanGestureRecognizer& recognizer);

}  // namespace wombat

#pragma once

#include <memory>

#include "wombat/platform/ui/percent_driven_interactive_transition.h"

namespace wombat {

/// The holder of the interaction controller that an edge pan of the chat's navigation controller
/// creates: the transition coordinator hands it to the navigation controller for the transition the
/// pan starts. None except during a pan.
class IteractionCoordinatorProtocol {
 public:
  virtual ~IteractionCoordinatorProtocol() = default;
  virtual std::shared_ptr<ui::PercentDrivenInteractiveTransition> interactionController() const = 0;
  virtual void setInteractionController(std::shared_ptr<ui::PercentDrivenInteractiveTransition> controller) = 0;
};

}  // namespace wombat

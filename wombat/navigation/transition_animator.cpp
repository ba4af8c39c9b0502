#include "wombat/navigation/transition_animator.h"

#include <array>

#include "wombat/navigation/wb_change_navigation_bar_protocol.h"
#include "wombat/navigation/wb_navigation_bar.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/view_controller.h"

namespace wombat {

namespace {

/// One slot of the header bar during a transition.
struct Slot {
  std::shared_ptr<ui::View> item;     // the slot view of the bar; none without a bar
  std::shared_ptr<ui::View> oldView;  // what the slot shows when the transition starts
  std::shared_ptr<ui::View> newView;  // what the incoming screen supplies, once it is in the slot
  ui::Rect newFrame;                  // where the new view ends
};

enum SlotIndex { left, center, right };

std::shared_ptr<ui::View> firstSubview(const std::shared_ptr<ui::View>& view) {
  if (!view || view->subviews().empty()) return nullptr;
  return view->subviews().front();
}

ui::Rect withX(ui::Rect frame, double x) {
  frame.x = x;
  return frame;
}

}  // namespace

double TransitionAnimator::transitionDuration(const ui::TransitionContext&) const {
  return ui::NavigationController::hideShowBarDuration;
}

void TransitionAnimator::animateTransition(const std::shared_ptr<ui::TransitionContext>& context) {
  auto fromView = context->view(ui::TransitionKey::from);
  auto toView = context->view(ui::TransitionKey::to);
  if (!fromView || !toView) {
    // Nothing to move; the container must still learn that the transition is over.
    context->completeTransition(!context->transitionWasCancelled());
    return;
  }
  auto container = context->containerView();
  auto destination =
      std::dynamic_pointer_cast<WBChangeNavigationBarProtocol>(context->viewController(ui::TransitionKey::to));
  const auto& bar = navigationBar_;
  const bool presenting = presenting_;
  const double d = presenting ? -1 : 1;

  std::array<Slot, 3> slots;
  if (bar) {
    slots[left].item = bar->leftView();
    slots[center].item = bar->centerView();
    slots[right].item = bar->rightView();
    for (auto& slot : slots) slot.oldView = firstSubview(slot.item);
  }
  // The incoming screen is asked for its views left, centre, right; a view goes into its slot when
  // pushing forward whenever there is a bar, and when going back only beside an old view to cover.
  auto takeNewViews = [&](auto&& place) {
    if (!destination) return;
    std::array<std::shared_ptr<ui::View>, 3> made;
    made[left] = destination->makeLeftView();
    made[center] = destination->makeCenterView();
    made[right] = destination->makeRightView();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (made[i] && bar && place(slots[i], made[i])) slots[i].newView = made[i];
    }
  };
  if (presenting) {
    if (container) container->addSubview(toView);
    takeNewViews([](Slot& slot, const std::shared_ptr<ui::View>& view) {
      slot.item->addSubview(view);
      return true;
    });
  } else {
    if (container) container->insertSubviewBelow(toView, fromView);
    takeNewViews([](Slot& slot, const std::shared_ptr<ui::View>& view) {
      if (!slot.oldView) return false;
      slot.item->insertSubviewBelow(view, slot.oldView);
      return true;
    });
  }

  const ui::Rect toFrame = toView->frame();
  toView->setFrame(withX(toFrame, d * toFrame.width));
  for (std::size_t i = 0; i < slots.size(); ++i) {
    auto& slot = slots[i];
    if (!slot.newView) continue;
    slot.newFrame = slot.newView->frame();
    slot.newView->setAlpha(0);
    if (i == left) {
      slot.newView->setFrame(withX(slot.newFrame, d * slot.newFrame.width));
    } else {
      const ui::Rect itemFrame = slot.item->frame();
      slot.newView->setFrame(withX(itemFrame, d * itemFrame.width));
    }
  }

  ui::animateKeyframes(
      transitionDuration(*context), 0, ui::AnimationOptions::calculationModeCubic,
      [&] {
        ui::addKeyframe(0, 0.5, [&] {
          toView->setAlpha(1);
          for (auto& slot : slots) {
            if (slot.newView) slot.newView->setAlpha(1);
          }
          if (presenting) {
            fromView->setAlpha(0);
            for (auto& slot : slots) {
              if (slot.newView && slot.oldView) slot.oldView->setAlpha(0);
            }
          }
        });
        ui::addKeyframe(0, 1.0, [&] {
          toView->setFrame(toFrame);
          fromView->setFrame(withX(fromView->frame(), -d * fromView->frame().width));
          for (std::size_t i = 0; i < slots.size(); ++i) {
            auto& slot = slots[i];
            if (!slot.newView) continue;
            slot.newView->setFrame(slot.newFrame);
            if (!slot.oldView) continue;
            if (i == left) {
              slot.oldView->setFrame(withX(slot.oldView->frame(), -d * slot.oldView->frame().width));
            } else {
              const ui::Rect itemFrame = slot.item->frame();
              slot.oldView->setFrame(withX(itemFrame, -d * itemFrame.width));
            }
          }
          if (!presenting) {
            fromView->setAlpha(0);
            for (auto& slot : slots) {
              if (!slot.newView) continue;
              if (slot.oldView) slot.oldView->setAlpha(0);
              slot.newView->setAlpha(1);
            }
          }
        });
      },
      [context, container, toView, slots](bool) {
        // The context knows whether an edge pan gave up; a rolled-back transition keeps the old views.
        const bool cancelled = context->transitionWasCancelled();
        for (const auto& slot : slots) {
          if (!slot.newView) continue;
          if (cancelled) {
            slot.newView->removeFromSuperview();
          } else if (slot.oldView) {
            slot.oldView->removeFromSuperview();
          }
        }
        if (container) container->addSubview(toView);
        context->completeTransition(!cancelled);
      });
}

}  // namespace wombat

/*
 * Places and animates a button's items in the button's own coordinates, where negative y lies
 * above it. Opening walks the visible items in list order, adding up a running offset that gives
 * each one its slot; closing walks them in reverse. Each animated item enters the dispatch group
 * before its animation and leaves it from the completion, so the caller can wait on the group for
 * the last item. The transforms and positions that closing leaves behind are where the next
 * opening begins.
 */
#include "wombat/button/hoverix_animations.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_item.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/screen.h"

namespace wombat {

namespace {

using ItemPtr = std::shared_ptr<HoverixItem>;
using Type = HoverixOpenAnimationType;

const ui::Spring itemSpring{0.55, 0.3};
const ui::AffineTransform shrunk = ui::AffineTransform::scale(0.4, 0.4);

// Hidden items are dropped here, so they take up neither a slot in the stack nor a step of delay.
std::vector<ItemPtr> visibleItems(const Hoverix& button) {
  std::vector<ItemPtr> visible;
  for (const auto& item : button.items()) {
    if (!item->isHidden()) visible.push_back(item);
  }
  return visible;
}

// Moves the item's frame origin, keeping its size and transform: the centre moves by the same amount.
void setOriginX(ui::View& view, double x) {
  ui::Point c = view.center();
  // With a 42-point item at x 7 and centre 28, a target of 70 moves the centre to 28 + 63 = 91.
  view.setCenter({c.x + (x - view.frame().x), c.y});
}

void setOriginY(ui::View& view, double y) {
  ui::Point c = view.center();
  view.setCenter({c.x, c.y + (y - view.frame().y)});
}

// Half the size difference, never negative: sizes 56 and 42 give 28 - 21 = 7, and so do 56 and 70
// with 35 - 28.
double centringOffset(const Hoverix& button, const HoverixItem& item) {
  return std::max(button.size(), item.size()) * 0.5 - std::min(button.size(), item.size()) * 0.5;
}

// The left edge of an item standing at the right edge of the screen.
double rightEdgeStart(const Hoverix& button) { return ui::Screen::main().bounds().width - button.frame().x; }

// The completion ignores its flag, so the group is left however the animation ended.
ui::Animator::Completion leaving(runloop::DispatchGroup group) {
  return [group](bool) mutable { group.leave(); };
}

}  // namespace

void HoverixAnimations::open(Hoverix& button, runloop::DispatchGroup group) {
  const Type type = button.openAnimationType();
  const bool up = button.verticalDirection() == HoverixVerticalDirection::up;
  double spacedStart = 0;
  if (type == Type::slideFromButtonSpaced && !up && button.size() > button.itemSize()) {
    // Extra gap below the button: 56 - 42 = 14 puts the first item at 56 + 14 = 70.
    spacedStart = button.size() - button.itemSize();
  }
  double offset = 0;
  double delay = 0;
  for (const auto& item : visibleItems(button)) {
    // The item's own size is added before its slot is used: 42 + 14 = 56, so upwards it spans -56
    // to -14 and clears the button by 14.
    offset += item->size() + button.itemSpace();
    const double stackY = up ? -offset : offset;
    switch (type) {
      case Type::pop: {
        // Closing leaves the item scaled to 0.4, and the setters measure its frame, so the scale
        // must be undone before placing and applied again afterwards.
        item->setTransform(ui::AffineTransform::identity());
        setOriginX(*item, centringOffset(button, *item));
        setOriginY(*item, stackY);
        item->setTransform(shrunk);
        group.enter();
        ui::animate(
            0.3, delay, itemSpring, {},
            [item] {
              item->setTransform(ui::AffineTransform::identity());
              item->setAlpha(1);
            },
            leaving(group));
        delay += button.animationSpeed();
        break;
      }
      case Type::fade:
        setOriginY(*item, stackY);
        group.enter();
        ui::animate(
            0.4, delay, {}, [item] { item->setAlpha(1); }, leaving(group));
        // Fading staggers by twice the speed: at 0.1 the third item waits 0.4 s.
        delay += 2 * button.animationSpeed();
        break;
      case Type::slideFromRight: {
        setOriginX(*item, rightEdgeStart(button));
        setOriginY(*item, stackY);
        const double endX = button.size() * 0.5 - button.itemSize() * 0.5;
        group.enter();
        ui::animate(
            0.3, delay, itemSpring, {},
            [item, endX] {
              setOriginX(*item, endX);
              item->setAlpha(1);
            },
            leaving(group));
        delay += button.animationSpeed();
        break;
      }
      case Type::slideFromButton:
      case Type::slideFromButtonSpaced: {
        const double y = up ? stackY : stackY + spacedStart;
        // No starting position is set, so items slide from where they stand, all together and
        // without delay.
        group.enter();
        ui::animate(
            0.2, 0, {},
            [item, y] {
              setOriginY(*item, y);
              item->setAlpha(1);
            },
            leaving(group));
        break;
      }
      // Without an animation the group is not entered, so these items never hold up its
      // completion.
      case Type::none:
        setOriginY(*item, stackY);
        item->setAlpha(1);
        break;
    }
  }
}

void HoverixAnimations::close(Hoverix& button, runloop::DispatchGroup group) {
  const Type type = button.openAnimationType();
  auto items = visibleItems(button);
  // `items` is a copy, so reversing it leaves the button's own list in order.
  std::reverse(items.begin(), items.end());
  double delay = 0;
  for (const auto& item : items) {
    switch (type) {
      case Type::pop:
        group.enter();
        ui::animate(
            0.15, delay, {},
            [item] {
              // Only scale and alpha change; the item keeps its place in the stack.
              item->setTransform(shrunk);
              item->setAlpha(0);
            },
            leaving(group));
        delay += button.animationSpeed();
        break;
      case Type::fade:
        group.enter();
        ui::animate(
            0.4, delay, {}, [item] { item->setAlpha(0); }, leaving(group));
        delay += 2 * button.animationSpeed();
        break;
      case Type::slideFromRight: {
        const double startX = rightEdgeStart(button);
        group.enter();
        ui::animate(
            0.3, delay, {},
            [item, startX] {
              setOriginX(*item, startX);
              item->setAlpha(0);
            },
            leaving(group));
        delay += button.animationSpeed();
        break;
      }
      case Type::slideFromButton:
      case Type::slideFromButtonSpaced:
        group.enter();
        ui::animate(
            0.2, 0, {},
            [item] {
              // The item ends with its top edge level with the button's, and the next slide starts
              // there.
              setOriginY(*item, 0);
              item->setAlpha(0);
            },
            leaving(group));
        break;
      case Type::none:
        setOriginY(*item, 0);
        item->setAlpha(0);
        break;
    }
  }
}

}  // namespace wombat

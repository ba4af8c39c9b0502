#pragma once

#include <optional>

namespace wombat {

class Hoverix;

/// How the items of a floating action button come in on opening and go on closing.
enum class HoverixOpenAnimationType : int {
  pop = 0,
  fade = 1,
  slideFromRight = 2,
  slideFromButton = 3,
  slideFromButtonSpaced = 4,
  none = 5,
};

/// The side of the button on which the items stack.
enum class HoverixVerticalDirection : int { up = 0, down = 1 };

/// The side of an item on which its title stands.
enum class HoverixItemLabelPositionType : int { left = 0, right = 1 };

/// The case of a raw value, or none outside the enumeration's range.
std::optional<HoverixOpenAnimationType> hoverixOpenAnimationTypeFromRaw(long raw);
std::optional<HoverixVerticalDirection> hoverixVerticalDirectionFromRaw(long raw);
std::optional<HoverixItemLabelPositionType> hoverixItemLabelPositionTypeFromRaw(long raw);

/// Told when a floating action button is tapped, opens and closes; every call is optional.
class HoverixDelegate {
 public:
  virtual ~HoverixDelegate() = default;
  /// The button was tapped while it has no items.
  virtual void emptyHoverixSelected(Hoverix&) {}
  /// A tap closed the open button.
  virtual void openHoverixSelected(Hoverix&) {}
  virtual void hoverixWillOpen(Hoverix&) {}
  /// Every animation of the opening has completed.
  virtual void hoverixDidOpen(Hoverix&) {}
  virtual void hoverixWillClose(Hoverix&) {}
  /// Every animation of the closing has completed.
  virtual void hoverixDidClose(Hoverix&) {}
  /// The opening's animations have been started; `closed` still reads true.
  virtual void hoverixOpened(Hoverix&) {}
  /// The closing's animations have been started; `closed` still reads false.
  virtual void hoverixClosed(Hoverix&) {}
};

}  // namespace wombat

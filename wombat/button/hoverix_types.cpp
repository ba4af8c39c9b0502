/*
 * Turns raw integers into the button's enumerations, checking the range before each cast and
 * giving `nullopt` for a number outside it.
 */
#include "wombat/button/hoverix_types.h"

namespace wombat {

std::optional<HoverixOpenAnimationType> hoverixOpenAnimationTypeFromRaw(long raw) {
  // 5 is `none`, the last case; a case added after it needs a higher bound.
  if (raw < 0 || raw > 5) return std::nullopt;
  return static_cast<HoverixOpenAnimationType>(raw);
}

std::optional<HoverixVerticalDirection> hoverixVerticalDirectionFromRaw(long raw) {
  if (raw < 0 || raw > 1) return std::nullopt;
  return static_cast<HoverixVerticalDirection>(raw);
}

std::optional<HoverixItemLabelPositionType> hoverixItemLabelPositionTypeFromRaw(long raw) {
  if (raw < 0 || raw > 1) return std::nullopt;
  return static_cast<HoverixItemLabelPositionType>(raw);
}

}  // namespace wombat

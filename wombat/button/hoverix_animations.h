#pragma once

#include "wombat/platform/runloop/dispatch_group.h"

namespace wombat {

class Hoverix;

/// The item animations of opening and closing a floating action button, one pair per
/// `HoverixOpenAnimationType`. Each animated item enters `group` before its animation starts and
/// leaves it when the animation completes.
class HoverixAnimations {
 public:
  /// Stacks the visible items beside the button and brings them in, first item first.
  static void open(Hoverix& button, runloop::DispatchGroup group);
  /// Takes the visible items away, last item first.
  static void close(Hoverix& button, runloop::DispatchGroup group);
};

}  // namespace wombat

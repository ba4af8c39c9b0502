#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace wombat::ui {

class View;

/// The coalesced layout-then-display pass: views marked with `setNeedsLayout` or `setNeedsDisplay`
/// queue their tree here, and one task on the main queue lays out and then displays every queued tree
/// once per turn.
class LayoutCycle {
 public:
  /// Queues `view`'s tree for the next pass and posts the pass if none is pending on the current queue.
  static void enqueue(View& view);
  /// Posts a pass for a change no view was marked for (a layer property), so that the damage
  /// trackers see it; does nothing while a pass runs, as the pass compares at its end.
  static void requestPass();
  /// Runs the pending pass now (tests and hosts that draw outside the queue); does nothing when none is.
  static void runPendingPass();
  /// Whether a pass is waiting on the current main queue.
  static bool isPassPending();
  /// Calls `observer` after every pass, with the roots it laid out and displayed (a display
  /// redraws them); returns an id for `removePassObserver`.
  static std::uint64_t addPassObserver(std::function<void(const std::vector<std::shared_ptr<View>>& roots)> observer);
  static void removePassObserver(std::uint64_t id);
};

}  // namespace wombat::ui

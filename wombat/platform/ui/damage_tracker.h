#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class Layer;
class View;

/// Finds where the drawing of a view tree changed since it was last asked, so that a display redraws
/// only there. It keeps, per drawn layer, the area it covered (in the root's bounds coordinates) and
/// the layer's draw generation as last seen, and compares the tree with them: a changed layer damages
/// where it was and where it is, a new one where it is, a gone or hidden one where it was. The
/// comparison runs at the end of each layout-and-display pass, which a layer change asks for while
/// any tracker exists. Main thread only.
class DamageTracker {
 public:
  /// Tracks `root` (which owns the tracker); everything counts as damaged until first taken.
  DamageTracker(View& root, std::function<void()> onDamage);
  ~DamageTracker();
  DamageTracker(const DamageTracker&) = delete;
  DamageTracker& operator=(const DamageTracker&) = delete;

  /// Compares the tree with what was seen last and adds what changed to the damage.
  void update();
  /// The damaged areas since the last call (after an update), merged into a few rectangles in whole
  /// points inside the root's bounds; clears them.
  std::vector<Rect> take();
  bool hasDamage() const { return !damage_.empty(); }

  /// Asks for a pass after a layer changed, when anything is tracked.
  static void noteLayerChange();
  /// Updates every tracker and tells those that became damaged; the layout cycle calls it.
  static void afterPass();

 private:
  struct Seen {
    std::uint64_t generation;
    Rect area;
    std::uint64_t sweep;
  };
  void visit(const Layer& layer, const AffineTransform& toRoot);
  void addDamage(Rect area);

  View& root_;
  std::function<void()> onDamage_;
  bool told_ = false;
  std::uint64_t sweep_ = 0;
  Rect rootBounds_;
  std::unordered_map<const Layer*, Seen> seen_;
  std::vector<Rect> damage_;
};

}  // namespace wombat::ui

#pragma once

#include <limits>
#include <string>
#include <variant>

#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

/// A value a layer animation runs from or to.
using AnimationValue = std::variant<std::monostate, double, Point, Size, Rect, Color, Transform3D>;

/// An animation of one layer property by key path ("transform.rotation.z", "opacity", ...), as a
/// layer records it. It changes no model value: the layer keeps it until it ends or is removed.
struct LayerAnimation {
  std::string keyPath;
  AnimationValue fromValue;
  AnimationValue toValue;
  /// Seconds of one cycle.
  double duration = 0.25;
  /// Cycles to run; `forever()` keeps it running until removed.
  double repeatCount = 0;
  bool autoreverses = false;
  /// Whether the layer drops the animation once it ends (it never ends when repeating for ever).
  bool isRemovedOnCompletion = true;
  /// Line caps and similar curves are the renderer's; a timing name is kept for tests.
  std::string timingFunction = "default";

  static double forever() { return std::numeric_limits<double>::infinity(); }
  bool repeatsForever() const { return repeatCount == forever(); }
  /// How long the animation runs in seconds (infinite when it repeats for ever).
  double totalDuration() const;
};

}  // namespace wombat::ui

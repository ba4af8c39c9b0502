#pragma once

#include "wombat/platform/ui/gesture_recognizer.h"

namespace wombat::ui {

/// Recognises a drag: it begins once the finger moved `hysteresis` points, changes with each move and
/// ends when the finger lifts. Translation and velocity are reported in a view's coordinates.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  /// Movement before the pan begins, in points.
  static constexpr double hysteresis = 10;

  /// The movement since the pan began (or since the last `setTranslation`), in `view`'s coordinates.
  Point translation(const View* view) const;
  /// Makes the current translation `translation`, in `view`'s coordinates.
  void setTranslation(Point translation, const View* view);
  /// Points per second in `view`'s coordinates, from the last two movements.
  Point velocity(const View* view) const;
  int minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(int n) { minTouches_ = n; }
  int maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(int n) { maxTouches_ = n; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 protected:
  /// Whether a pan that starts at `windowStart` may begin (the screen-edge pan narrows this).
  virtual bool mayBeginAt(Point windowStart) const { return true; }

 private:
  Point windowTranslation() const;
  Point toView(Point windowVector, const View* view) const;

  int minTouches_ = 1;
  int maxTouches_ = 1 << 30;
  Point start_;        // window coordinates, where the translation is zero
  Point last_;         // window coordinates of the latest move
  Point lastDelta_;    // window vector of the latest move
  double lastDt_ = 0;  // seconds between the latest two moves
  double lastTime_ = 0;
  bool started_ = false;
};

/// Screen edges, as a set of flags.
struct RectEdge {
  std::uint32_t bits = 0;
  static constexpr std::uint32_t top = 1u << 0;
  static constexpr std::uint32_t left = 1u << 1;
  static constexpr std::uint32_t bottom = 1u << 2;
  static constexpr std::uint32_t right = 1u << 3;
  static constexpr std::uint32_t all = 0xF;
  bool contains(std::uint32_t edge) const { return (bits & edge) != 0; }
};

/// A pan that only begins when the finger comes down near one of the given edges of the window.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  using PanGestureRecognizer::PanGestureRecognizer;

  /// How close to the edge a touch must start, in points.
  static constexpr double edgeWidth = 20;
  RectEdge edges() const { return edges_; }
  void setEdges(RectEdge edges) { edges_ = edges; }

 protected:
  bool mayBeginAt(Point windowStart) const override;

 private:
  RectEdge edges_;
};

}  // namespace wombat::ui

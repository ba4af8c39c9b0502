#pragma once

#include "wombat/platform/ui/gesture_recognizer.h"

namespace wombat::ui {

/// Recognises a tap: the required number of fingers lifting within a short distance of where they
/// came down, on the required tap count. It ends in `ended` (recognised) or fails.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches; }
  /// How far a finger may move before the tap fails, in points.
  static constexpr double allowableMovement = 10;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  std::size_t maxTouches_ = 0;
  std::vector<std::pair<TouchPtr, Point>> starts_;
};

}  // namespace wombat::ui

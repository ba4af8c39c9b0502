#pragma once

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

/// The device's screen: its size in points and its pixels per point. A host or a test sets them;
/// they start as a 375 x 812 phone screen at scale 3.
class Screen {
 public:
  static Screen& main();

  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds) { bounds_ = bounds; }
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }

 private:
  Rect bounds_{0, 0, 375, 812};
  double scale_ = 3;
};

/// The kind of device the interface is laid out for.
enum class UserInterfaceIdiom { phone, pad, mac };

/// The current device as the view layer sees it: its interface idiom (a phone unless the host says
/// otherwise; share sheets become popovers on a pad).
class Device {
 public:
  static Device& current();

  UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
  void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }

 private:
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::phone;
};

}  // namespace wombat::ui

#pragma once

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

/// The display the windows are shown on: its bounds in points and its scale (pixels per point).
/// The host or a test sets them; the default is a 375 × 812 phone screen at scale 3.
class Screen {
 public:
  static Screen& main();

  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds) { bounds_ = bounds; }
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale > 0 ? scale : 1; }

 private:
  Rect bounds_{0, 0, 375, 812};
  double scale_ = 3;
};

/// The kind of device the interface is shaped for.
enum class UserInterfaceIdiom { unspecified, phone, pad, tv, carPlay, mac };

/// The device the library runs on, as far as screens need it; the host or a test sets the idiom.
class Device {
 public:
  static Device& current();

  UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
  void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }

 private:
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::phone;
};

}  // namespace wombat::ui

#pragma once

#include <memory>

#include "wombat/platform/ui/view.h"

namespace wombat {

/// A chat screen that brings its own header views: on every push or pop that shows the screen, the
/// transition slides them into the shared header bar's slots. Each call makes a new view, or none
/// for a slot the screen leaves empty.
class WBChangeNavigationBarProtocol {
 public:
  virtual ~WBChangeNavigationBarProtocol() = default;
  virtual std::shared_ptr<ui::View> makeLeftView() = 0;
  virtual std::shared_ptr<ui::View> makeRightView() = 0;
  virtual std::shared_ptr<ui::View> makeCenterView() = 0;
};

}  // namespace wombat

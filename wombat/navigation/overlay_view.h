#pragma once

#include <memory>

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

/// A white view that catches taps and tells them on `tapAction` (the floating chat button lays it
/// behind its open menu).
class OverlayView : public ui::View {
 public:
  static std::shared_ptr<OverlayView> make();

  /// One value per tap, to the observers present at the time.
  rx::ReadOnlyEventStream<rx::Unit> tapAction() const { return tapAction_.readOnly(); }

 protected:
  struct Construction {};

 public:
  explicit OverlayView(Construction);

 private:
  rx::EventStream<rx::Unit> tapAction_;
};

}  // namespace wombat

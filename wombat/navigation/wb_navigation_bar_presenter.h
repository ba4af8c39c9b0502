#pragma once

#include <memory>
#include <optional>

#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

/// An empty presenter and step source for a header bar, used by the plain navigation controller:
/// it only remembers the bar it was attached to, and emits no step of its own.
class WBNavigationBarPresenter : public flow::RelayStepper {
 public:
  WBNavigationBarPresenter() = default;

  /// Absent before `attach` and after `dettach`; otherwise the (possibly absent) view attached.
  const std::optional<std::shared_ptr<ui::View>>& object() const { return object_; }
  void attach(std::shared_ptr<ui::View> view) { object_ = std::move(view); }
  void dettach() { object_.reset(); }

 private:
  std::optional<std::shared_ptr<ui::View>> object_;
};

}  // namespace wombat

#pragma once

#include <memory>
#include <optional>

#include "wombat/navigation/presenter.h"
#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

/// An empty presenter and step source for a header bar, used by the plain navigation controller:
/// it only remembers the bar it was attached to, and emits no step of its own.
class WBNavigationBarPresenter : public StrongObjectPresenter<ui::View>, public flow::RelayStepper {
 public:
  WBNavigationBarPresenter() = default;

  /// Holds `view`, which may be none: attached to no bar is not the same as never attached.
  void attach(std::shared_ptr<ui::View> view) override {
    setObject(std::move(view));
    attached_ = true;
  }
  void dettach() override {
    setObject(nullptr);
    attached_ = false;
  }
  /// Whether `attach` came last (false at start and after `dettach`).
  bool isAttached() const { return attached_; }

 private:
  bool attached_ = false;
};

}  // namespace wombat

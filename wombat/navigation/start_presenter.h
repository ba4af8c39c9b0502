#pragma once

#include <memory>

#include "wombat/navigation/presenter.h"
#include "wombat/navigation/start_controller.h"
#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/disposable.h"

namespace wombat {

/// The start screen's presenter: each appearance of the screen asks the flow for the message list.
class StartPresenter final : public WeakObjectPresenter<StartProtocol>, public flow::Stepper {
 public:
  StartPresenter() = default;

  rx::EventStream<flow::Step> steps;
  rx::DisposeBag disposeBag;

  /// Holds `object` weakly and, while it exists, turns each of its appearances into the
  /// message-list step.
  void attach(std::shared_ptr<StartProtocol> object) override;

  rx::Observable<flow::Step> stepStream() const override { return steps.asObservable(); }
};

}  // namespace wombat

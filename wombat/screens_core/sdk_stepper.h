#pragma once

#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/screens_core/sdk_step.h"

namespace wombat {

/// The chat flow's root stepper: whatever is accepted on `steps` reaches the coordinator that
/// runs the chat flow with it; once that coordinator listens, the stepper opens the chat.
class SdkStepper : public flow::Stepper {
 public:
  SdkStepper() = default;

  /// The relay of steps the chat flow listens to; it never fails or completes.
  rx::EventStream<flow::Step> steps;
  /// A bag of the stepper's own; nothing is put into it.
  rx::DisposeBag disposeBag;

  rx::Observable<flow::Step> stepStream() const override { return steps.asObservable(); }
  /// Opens the chat: emits the open step.
  void readyToEmitSteps() override;
};

}  // namespace wombat

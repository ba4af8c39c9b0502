#pragma once

#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/screens_core/sdk_step.h"

namespace wombat {

/// The chat flow's root stepper: every step it emits reaches the coordinator that runs the chat
/// flow with it; once that coordinator listens, the stepper opens the chat.
class SdkStepper : public flow::Stepper {
 public:
  SdkStepper() = default;

  /// Hands `step` to the chat flow's coordinator, if one listens.
  void emit(const flow::Step& step) { steps_.accept(step); }

  rx::Observable<flow::Step> stepStream() const override { return steps_.asObservable(); }
  /// Opens the chat: emits the open step.
  void readyToEmitSteps() override;

 private:
  /// The relay the chat flow listens to; it never fails or completes.
  rx::EventStream<flow::Step> steps_;
};

}  // namespace wombat

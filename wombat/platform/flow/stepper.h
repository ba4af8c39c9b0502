#pragma once

#include <memory>
#include <vector>

#include "wombat/platform/flow/step.h"
#include "wombat/platform/rx/cell.h"

namespace wombat::flow {

/// Something that emits navigation steps for a flow coordinator to hand to a flow.
class Stepper {
 public:
  virtual ~Stepper() = default;
  /// The steps this stepper emits.
  virtual rx::Observable<Step> stepStream() const = 0;
  /// The step taken first when a coordinator starts listening (the empty step by default).
  virtual Step initialStep() const { return NoneStep{}; }
  /// Called by the coordinator once it listens to `stepStream()`: a stepper may emit now.
  virtual void readyToEmitSteps() {}
};

/// A stepper fed by hand: what is accepted on `steps` reaches the subscribers of that moment;
/// nothing is kept.
class RelayStepper : public Stepper {
 public:
  rx::EventStream<Step> steps;

  rx::Observable<Step> stepStream() const override { return steps.asObservable(); }
};

/// Several steppers heard as one: the initial steps of all of them in order, then the steps of
/// any. Being ready means all of them are.
class CompositeStepper final : public Stepper {
 public:
  explicit CompositeStepper(std::vector<std::shared_ptr<Stepper>> steppers) : steppers_(std::move(steppers)) {}

  rx::Observable<Step> stepStream() const override;
  void readyToEmitSteps() override;

 private:
  std::vector<std::shared_ptr<Stepper>> steppers_;
};

}  // namespace wombat::flow

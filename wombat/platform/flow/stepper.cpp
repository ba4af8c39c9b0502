/*
 * Folds child steppers into one merged stream and passes the coordinator's readiness call on to
 * each child.
 */
#include "wombat/platform/flow/stepper.h"

#include "wombat/platform/rx/combine.h"

namespace wombat::flow {

rx::Observable<Step> CompositeStepper::stepStream() const {
  std::vector<Step> initial;
  std::vector<rx::Observable<Step>> streams;
  for (const auto& stepper : steppers_) {
    initial.push_back(stepper->initialStep());
    streams.push_back(stepper->stepStream());
  }
  // `initialStep()` is not overridden and stays the empty step, so the children's initial steps
  // must lead the stream itself.
  return rx::merge(std::move(streams)).startWith(std::move(initial));
}

void CompositeStepper::readyToEmitSteps() {
  for (const auto& stepper : steppers_) stepper->readyToEmitSteps();
}

}  // namespace wombat::flow

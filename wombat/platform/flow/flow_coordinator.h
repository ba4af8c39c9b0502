#pragma once

#include <deque>
#include <map>
#include <memory>

#include "wombat/platform/flow/flow.h"

namespace wombat::flow {

/// Runs a flow: listens to its steppers, hands each step to the flow's `navigate`, and listens to
/// the contributors the flow answers with; contributors that are flows run as child flows. Steps
/// are handled one at a time on the main queue, in the order they came. Destroying the
/// coordinator stops everything it listens to; the coordinator keeps its flow alive.
class FlowCoordinator {
 public:
  FlowCoordinator();
  ~FlowCoordinator();
  FlowCoordinator(const FlowCoordinator&) = delete;
  FlowCoordinator& operator=(const FlowCoordinator&) = delete;

  /// Starts `flow` with `stepper`: takes the stepper's initial step and its steps (until the flow
  /// is dismissed), then tells the stepper it may emit. Call on the main thread, once.
  void coordinate(std::shared_ptr<Flow> flow, std::shared_ptr<Stepper> stepper);

  /// Whether the flow is running (started and not ended).
  bool isCoordinating() const;
  /// Sends once the flow ended (it answered a step with the end of the flow).
  rx::Observable<rx::Unit> ended() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace wombat::flow

#pragma once

#include <deque>
#include <map>
#include <memory>

#include "wombat/platform/flow/flow.h"

namespace wombat::flow {

/// Runs a flow: listens to its steppers, hands each step to the flow's `navigate`, and listens to
/// the contributors the flow answers with; contributors that are flows run as child flows. Steps
/// are handled one at a time on the main queue, in the order they came; a step that comes while
/// a step is handled waits until the contributors of that step are listened to. A contributor's
/// steps are dropped while its presentable is not visible, and no longer heard once it was
/// dismissed; a flow whose root was dismissed stops listening to all its steppers. Steppers are not
/// kept alive by being heard: their owners (a screen its presenter, a flow its own) keep them.
/// Destroying the
/// coordinator stops everything it listens to; the coordinator keeps its flow alive, and a flow
/// that ends itself, or drops its coordinator, inside `navigate` lives until that call returned.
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

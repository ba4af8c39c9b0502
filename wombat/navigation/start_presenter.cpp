/*
 * Turns the start screen's appearances into message-list steps.
 */
#include "wombat/navigation/start_presenter.h"

#include "wombat/screens_core/sdk_step.h"

namespace wombat {

void StartPresenter::attach(std::shared_ptr<StartProtocol> object) {
  setObject(object);
  auto screen = this->object();
  if (!screen) return;
  // The handler captures a copy of the stream, so it needs no pointer to the presenter.
  auto steps = this->steps;
  screen->viewDidAppearEvents()
      .subscribe([steps](rx::Unit) mutable { steps.accept(flow::Step(SdkStep::messageList())); })
      .disposed(disposeBag);
}

}  // namespace wombat

/*
 * Stores each attached panel and passes its retry taps through a debounce into one shared output
 * subject; a null panel subscribes nothing.
 */
#include "wombat/navigation/error_view_presenter.h"

#include <chrono>

#include "wombat/platform/rx/time.h"

namespace wombat {

void ErrorViewPresenter::attach(std::shared_ptr<ErrorViewProtocol> view) {
  setObject(view);
  if (!view) return;
  view->retryAction()
      .debounce(std::chrono::milliseconds(200))
      .subscribe([output = errorRetryAction_](const rx::Unit&) { output.onNext(rx::Unit{}); })
      .disposed(disposeBag_);
}

}  // namespace wombat

#pragma once

#include <memory>

#include "wombat/navigation/network_error_view.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/subjects.h"

namespace wombat {

/// Turns the retry taps of error panels into one debounced retry signal: a burst of taps gives one
/// value 200 ms after its last tap.
class ErrorViewPresenter {
 public:
  ErrorViewPresenter() = default;

  /// Listens to `view`'s retry taps, keeping the subscriptions made for earlier panels.
  void attach(const std::shared_ptr<ErrorViewProtocol>& view);
  /// Forgets the panel; its subscriptions stay.
  void dettach() { object_.reset(); }

  std::shared_ptr<ErrorViewProtocol> object() const { return object_.lock(); }
  /// The retry signal.
  const rx::PublishSubject<rx::Unit>& errorRetryAction() const { return errorRetryAction_; }

 private:
  std::weak_ptr<ErrorViewProtocol> object_;
  rx::PublishSubject<rx::Unit> errorRetryAction_;
  rx::DisposeBag disposeBag_;
};

}  // namespace wombat

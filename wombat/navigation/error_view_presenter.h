#pragma once

#include <memory>

#include "wombat/navigation/network_error_view.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/subjects.h"

namespace wombat {

/// Turns the retry taps of error panels into one debounced retry signal: a burst of taps gives one
/// value 200 ms after its last tap.
class ErrorViewPresenter : public WeakObjectPresenter<ErrorViewProtocol> {
 public:
  ErrorViewPresenter() = default;
  ErrorViewPresenter(const ErrorViewPresenter&) = delete;
  ErrorViewPresenter& operator=(const ErrorViewPresenter&) = delete;

  /// Listens to `view`'s retry taps, keeping the subscriptions made for earlier panels.
  void attach(std::shared_ptr<ErrorViewProtocol> view) override;
  /// Forgets the panel; its subscriptions stay.
  void dettach() override { setObject(nullptr); }

  /// The retry signal.
  const rx::PublishSubject<rx::Unit>& errorRetryAction() const { return errorRetryAction_; }

 private:
  rx::PublishSubject<rx::Unit> errorRetryAction_;
  rx::DisposeBag disposeBag_;
};

}  // namespace wombat

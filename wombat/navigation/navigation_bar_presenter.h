#pragma once

#include <memory>

#include "wombat/navigation/navigation_bar.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/disposable.h"

namespace wombat {

class CurrentStateRepository;

/// The chat header's presenter: shows the current operator's name and avatar, and turns the menu
/// button into the dialog-list step and the close button into the close-chat step.
class NavigationBarPresenter : public StrongObjectPresenter<NavigationBarProtocol>, public flow::RelayStepper {
 public:
  /// Follows the operator of `currentState`, the chat's (present).
  explicit NavigationBarPresenter(std::shared_ptr<CurrentStateRepository> currentState);
  NavigationBarPresenter(const NavigationBarPresenter&) = delete;
  NavigationBarPresenter& operator=(const NavigationBarPresenter&) = delete;

  /// Ends the subscriptions of an earlier header and binds `view`.
  void attach(std::shared_ptr<NavigationBarProtocol> view) override;

 private:
  std::shared_ptr<CurrentStateRepository> currentState_;
  std::unique_ptr<rx::DisposeBag> disposeBag_ = std::make_unique<rx::DisposeBag>();
};

}  // namespace wombat

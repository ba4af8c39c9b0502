#include "wombat/navigation/navigation_bar_presenter.h"

#include "wombat/model/person.h"
#include "wombat/screens_core/sdk_step.h"
#include "wombat/state/current_state_repository.h"

namespace wombat {

NavigationBarPresenter::NavigationBarPresenter(std::shared_ptr<CurrentStateRepository> currentState)
    : currentState_(std::move(currentState)) {}

void NavigationBarPresenter::attach(std::shared_ptr<NavigationBarProtocol> view) {
  disposeBag_ = std::make_unique<rx::DisposeBag>();
  setObject(view);

  currentState_->admin()
      .asObservable()
      .subscribe([this](const std::shared_ptr<Admin>& admin) {
        auto header = object();
        if (!admin || !header) return;
        header->setupTitle(admin->name.value_or("Unknown admin name"));
        header->setupAvatar(*admin);
      })
      .disposed(*disposeBag_);
  if (!view) return;
  view->leftButtonAction()
      .subscribe([steps = steps](const rx::Unit&) mutable { steps.accept(SdkStep::dialogList()); })
      .disposed(*disposeBag_);
  view->closeAction()
      .subscribe([steps = steps](const rx::Unit&) mutable { steps.accept(SdkStep::closeChat()); })
      .disposed(*disposeBag_);
}

}  // namespace wombat

/*
 * Feeds one retry subject from two sources: network reports, and taps on the panel that the error
 * presenter currently holds. States and the bar travel the other way, to the view if it is still
 * alive.
 */
#include "wombat/navigation/navigation_view_presenter.h"

namespace wombat {

NavigationViewPresenter::NavigationViewPresenter(ReachabilityService* reachability)
    : reachability_(reachability ? *reachability : ReachabilityService::shared()) {}

void NavigationViewPresenter::attach(std::shared_ptr<NavigationViewProtocol> view) {
  setObject(view);
  // The subject is captured by value, and the copy still reaches subscribers of the original. This
  // subscription is made even when `view` is null.
  reachability_.isReachable()
      .asObservable()
      .subscribe([retry = errorRetryAction()](ReachabilityService::Status status) {
        if (status == ReachabilityService::Status::online) retry.onNext(rx::Unit{});
      })
      .disposed(disposeBag_);
  if (!view) return;
  // The error presenter lives as long as this presenter, which owns it and the subscription.
  view->errorViewObserver()
      .subscribe([this](const std::shared_ptr<ErrorViewProtocol>& panel) {
        if (panel) {
          errorPresenter_.attach(panel);
        } else {
          errorPresenter_.dettach();
        }
      })
      .disposed(disposeBag_);
}

void NavigationViewPresenter::show(const NavigationViewState& state) {
  if (auto view = object()) view->show(state);
}

void NavigationViewPresenter::setNavigationBar(const std::shared_ptr<WBNavigationBar>& bar) {
  if (auto view = object()) view->setNavigationBar(bar);
}

}  // namespace wombat

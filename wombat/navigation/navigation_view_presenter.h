#pragma once

#include <memory>

#include "wombat/api/reachability_service.h"
#include "wombat/navigation/error_view_presenter.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/presenter.h"
#include "wombat/platform/rx/disposable.h"

namespace wombat {

/// The navigation view's presenter: forwards states and the bar to the view and offers one retry
/// signal, fired by a (debounced) retry tap on any error panel the view shows and whenever the
/// network comes back.
class NavigationViewPresenter : public WeakObjectPresenter<NavigationViewProtocol> {
 public:
  /// Follows the network through `reachability` (the process service when null).
  explicit NavigationViewPresenter(ReachabilityService* reachability = nullptr);
  NavigationViewPresenter(const NavigationViewPresenter&) = delete;
  NavigationViewPresenter& operator=(const NavigationViewPresenter&) = delete;

  /// Holds `view` weakly, fires the retry signal for every `online` report (the current one too),
  /// and attaches the error presenter to each error panel the view creates.
  void attach(std::shared_ptr<NavigationViewProtocol> view) override;

  /// Shows `state` on the attached view, if it still exists.
  void show(const NavigationViewState& state);
  void setNavigationBar(const std::shared_ptr<WBNavigationBar>& bar);

  /// The retry signal: the error presenter's very subject.
  const rx::PublishSubject<rx::Unit>& errorRetryAction() const { return errorPresenter_.errorRetryAction(); }
  ErrorViewPresenter& errorPresenter() { return errorPresenter_; }

 private:
  ReachabilityService& reachability_;
  ErrorViewPresenter errorPresenter_;
  rx::DisposeBag disposeBag_;  // last: its subscriptions use the members above
};

}  // namespace wombat

#include "wombat/navigation/navigation_view.h"

#include <algorithm>

#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/keyboard_tracker.h"

namespace wombat {

namespace {
constexpr double kFadeDuration = 0.25;
}  // namespace

std::shared_ptr<NavigationView> NavigationView::make(ReachabilityService* reachability,
                                                     std::optional<rx::Observable<double>> keyboardHeights) {
  auto view =
      std::make_shared<NavigationView>(Construction{}, reachability ? *reachability : ReachabilityService::shared());
  const rx::Observable<double> heights =
      keyboardHeights ? *keyboardHeights : ui::KeyboardTracker::shared().visibleHeight();
  // The next layout pass uses the height; a change alone asks for none.
  heights
      .subscribe([weak = std::weak_ptr<NavigationView>(view)](double height) {
        if (auto self = weak.lock()) self->keyboardHeight_ = height;
      })
      .disposed(view->disposeBag_);
  return view;
}

NavigationView::NavigationView(Construction, ReachabilityService& reachability) : reachability_(reachability) {}

void NavigationView::ensureOverlay() {
  if (overlay_) return;
  overlay_ = std::make_shared<ui::View>();
  overlay_->setBackgroundColor(ui::Color::white());
  addSubview(overlay_);
}

void NavigationView::show(const NavigationViewState& state) {
  const std::uint64_t generation = ++showGeneration_;
  state_ = state;
  switch (state.kind()) {
    case NavigationViewState::Kind::frameLoading:
    case NavigationViewState::Kind::fullscreenLoading:
    case NavigationViewState::Kind::contentLoading: {
      ensureOverlay();
      if (!loadingView_) {
        loadingView_ = LoadingView::make();
        loadingView_->setTintColor(tintColor());
        addSubview(loadingView_);
      }
      ui::animate(kFadeDuration, [this] {
        if (loadingView_) loadingView_->setAlpha(1);
        if (errorView_) errorView_->asView()->setAlpha(0);
      });
      setNeedsLayout();
      return;
    }
    case NavigationViewState::Kind::zeroData:
    case NavigationViewState::Kind::connectError:
      showError(state);
      return;
    case NavigationViewState::Kind::serverError:
      // A server error while the network is down is really a connection error.
      showError(reachability_.connection() == ReachabilityService::Status::online
                    ? state
                    : NavigationViewState::connectError());
      return;
    case NavigationViewState::Kind::hide: {
      std::weak_ptr<NavigationView> weak = std::static_pointer_cast<NavigationView>(sharedView());
      ui::animate(
          kFadeDuration,
          [this] {
            if (loadingView_) loadingView_->setAlpha(0);
            if (errorView_) errorView_->asView()->setAlpha(0);
          },
          [weak, generation](bool) {
            auto self = weak.lock();
            // A state shown during the fade keeps its views.
            if (!self || self->showGeneration_ != generation) return;
            if (self->loadingView_) self->loadingView_->removeFromSuperview();
            if (self->errorView_) self->errorView_->asView()->removeFromSuperview();
            if (self->overlay_) self->overlay_->removeFromSuperview();
            self->loadingView_.reset();
            self->errorView_.reset();
            self->overlay_.reset();
            self->errorViewObserver_.onNext(nullptr);
          });
      setNeedsLayout();
      return;
    }
  }
}

void NavigationView::showError(NavigationViewState state) {
  state_ = state;
  ensureOverlay();
  if (errorView_) {
    errorView_->update(state);
  } else {
    auto panel = NetworkErrorView::make(state);
    errorView_ = panel;
    addSubview(panel);
    errorViewObserver_.onNext(errorView_);
  }
  errorView_->setTintColor(tintColor());
  ui::animate(kFadeDuration, [this] {
    if (errorView_) errorView_->asView()->setAlpha(1);
    if (loadingView_) loadingView_->setAlpha(0);
  });
  setNeedsLayout();
}

void NavigationView::setNavigationBar(const std::shared_ptr<WBNavigationBar>& bar) {
  if (auto old = navigationBar_.lock()) old->removeFromSuperview();
  navigationBar_ = bar;
  if (bar) addSubview(bar);
  setNeedsLayout();
}

void NavigationView::didAddSubview(ui::View& subview) {
  ui::View::didAddSubview(subview);
  setBackgroundColor(ui::Color::clear());
  if (arranging_) return;
  arranging_ = true;
  if (loadingView_ && loadingView_->superview().get() == this) bringSubviewToFront(loadingView_);
  if (errorView_) {
    auto panel = errorView_->asView();
    if (panel->superview().get() == this) bringSubviewToFront(panel);
  }
  arranging_ = false;
}

ui::Rect NavigationView::contentArea() const {
  const ui::Rect own = bounds();
  auto bar = navigationBar_.lock();
  if (!bar) return own;
  const double barHeight = bar->frame().height;
  return {0, barHeight, own.width, std::max(0.0, own.height - barHeight - keyboardHeight_)};
}

void NavigationView::layoutSubviews() {
  const ui::Rect content = contentArea();
  if (state_) {
    switch (state_->kind()) {
      case NavigationViewState::Kind::frameLoading:
        if (loadingView_) loadingView_->setFrame(*state_->frame());
        break;
      case NavigationViewState::Kind::fullscreenLoading:
        if (loadingView_) loadingView_->setFrame(bounds());
        break;
      case NavigationViewState::Kind::contentLoading:
        if (loadingView_) loadingView_->setFrame(content);
        break;
      case NavigationViewState::Kind::zeroData:
      case NavigationViewState::Kind::connectError:
      case NavigationViewState::Kind::serverError:
        if (errorView_) errorView_->asView()->setFrame(content);
        break;
      case NavigationViewState::Kind::hide:
        break;
    }
  }
  if (overlay_) overlay_->setFrame(content);
  ui::View::layoutSubviews();
}

std::shared_ptr<ui::View> NavigationView::hitTest(ui::Point point, const ui::Event* event) {
  auto hit = ui::View::hitTest(point, event);
  return hit.get() == this ? nullptr : hit;
}

}  // namespace wombat

#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "wombat/api/reachability_service.h"
#include "wombat/navigation/loading_view.h"
#include "wombat/navigation/network_error_view.h"
#include "wombat/navigation/wb_navigation_bar.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/subjects.h"
#include "wombat/screens_core/navigation_view_state.h"

namespace wombat {

/// A layer over a screen that shows a header bar and the screen's state: a spinner, an error
/// panel, or nothing.
class NavigationViewProtocol {
 public:
  virtual ~NavigationViewProtocol() = default;
  /// Each newly created error panel, and none once a hide removed it; replays the latest.
  virtual rx::Observable<std::shared_ptr<ErrorViewProtocol>> errorViewObserver() const = 0;
  virtual void show(const NavigationViewState& state) = 0;
  virtual void setNavigationBar(const std::shared_ptr<WBNavigationBar>& bar) = 0;
};

/// The layer that the chat's navigation controller lays over every screen: it holds the header bar
/// and renders the current `NavigationViewState` as a white overlay with a spinner or an error
/// panel. Touches on its own empty area fall through to the screen underneath.
class NavigationView : public ui::View, public NavigationViewProtocol {
 public:
  /// A navigation view that reads the network state from `reachability` (the process service when
  /// null) and follows the keyboard's visible height from `keyboardHeights` (the process keyboard
  /// tracker's when absent). Main thread only.
  static std::shared_ptr<NavigationView> make(ReachabilityService* reachability = nullptr,
                                              std::optional<rx::Observable<double>> keyboardHeights = std::nullopt);

  /// Sets the view's tint; the spinner and the error panel take it when they are shown.
  void setTintColor(const ui::Color& color) { ui::View::setTintColor(color); }
  void show(const NavigationViewState& state) override;
  void setNavigationBar(const std::shared_ptr<WBNavigationBar>& bar) override;
  rx::Observable<std::shared_ptr<ErrorViewProtocol>> errorViewObserver() const override {
    return errorViewObserver_.asObservable();
  }

  /// The state last shown (a server error shown offline is stored as a connection error).
  const std::optional<NavigationViewState>& state() const { return state_; }
  std::shared_ptr<WBNavigationBar> navigationBar() const { return navigationBar_.lock(); }
  const std::shared_ptr<ErrorViewProtocol>& errorView() const { return errorView_; }
  const std::shared_ptr<LoadingView>& loadingView() const { return loadingView_; }
  const std::shared_ptr<ui::View>& overlay() const { return overlay_; }
  double keyboardHeight() const { return keyboardHeight_; }

  /// The area below the bar and above the keyboard (never negative); the whole view without a bar.
  ui::Rect contentArea() const;
  void layoutSubviews() override;
  /// Whatever lies under the point, except the navigation view itself.
  std::shared_ptr<ui::View> hitTest(ui::Point point, const ui::Event* event) override;
  /// A view added later (a bar) goes under the spinner and the error panel.
  void didAddSubview(ui::View& subview) override;

 protected:
  struct Construction {};

 public:
  NavigationView(Construction, ReachabilityService& reachability);

 private:
  void ensureOverlay();
  void showError(NavigationViewState state);

  ReachabilityService& reachability_;
  std::shared_ptr<ErrorViewProtocol> errorView_;
  std::shared_ptr<LoadingView> loadingView_;
  std::shared_ptr<ui::View> overlay_;
  std::optional<NavigationViewState> state_;
  std::weak_ptr<WBNavigationBar> navigationBar_;
  rx::BehaviorSubject<std::shared_ptr<ErrorViewProtocol>> errorViewObserver_{nullptr};
  double keyboardHeight_ = 0;
  // Bumped by every `show`: a hide's fade-out completes only if nothing was shown after it.
  std::uint64_t showGeneration_ = 0;
  bool arranging_ = false;
  rx::DisposeBag disposeBag_;
};

}  // namespace wombat

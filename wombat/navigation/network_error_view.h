#pragma once

#include <memory>

#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/subjects.h"
#include "wombat/platform/rx/unit.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/label.h"
#include "wombat/screens_core/navigation_view_state.h"

namespace wombat {

/// An error panel that is a view: it tells its retry taps and takes a state and a tint.
class ErrorViewProtocol {
 public:
  virtual ~ErrorViewProtocol() = default;
  /// One value per tap on the retry button.
  virtual rx::Observable<rx::Unit> retryAction() const = 0;
  virtual void setTintColor(const ui::Color& color) = 0;
  /// Shows the texts and the retry button of `state`.
  virtual void update(const NavigationViewState& state) = 0;
  /// The panel as a view.
  virtual std::shared_ptr<ui::View> asView() = 0;
};

/// The panel that says a screen is empty, that there is no connection, or that the server failed,
/// with a retry button for the two error cases. It starts transparent: its owner fades it in.
class NetworkErrorView : public ui::View, public ErrorViewProtocol {
 public:
  /// A transparent panel showing `state`.
  static std::shared_ptr<NetworkErrorView> make(const NavigationViewState& state);

 protected:
  struct Construction {};

 public:
  NetworkErrorView(Construction, const NavigationViewState& state);

  rx::Observable<rx::Unit> retryAction() const override { return retryAction_.asObservable(); }
  /// Colours the retry button's title; nothing else takes the tint.
  void setTintColor(const ui::Color& color) override;
  void update(const NavigationViewState& state) override;
  std::shared_ptr<ui::View> asView() override { return sharedView(); }

  /// Stacks title, description and button in a container centred in the panel.
  void layoutSubviews() override;

  const std::shared_ptr<ui::Label> titleView = std::make_shared<ui::Label>(ui::Rect{0, 0, 305, 20});
  const std::shared_ptr<ui::Label> descView = std::make_shared<ui::Label>(ui::Rect{0, 0, 305, 40});
  const std::shared_ptr<ui::Button> retryButton = std::make_shared<ui::Button>(ui::Rect{0, 0, 305, 20});
  const std::shared_ptr<ui::View> containerView = std::make_shared<ui::View>();

 private:
  rx::DisposeBag disposeBag_;
  rx::PublishSubject<rx::Unit> retryAction_;
};

}  // namespace wombat

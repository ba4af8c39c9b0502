#pragma once

#include <concepts>
#include <memory>

#include "wombat/navigation/wb_presenter.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/collection_view.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

namespace detail {

/// The presenter lifetime shared by the base views: a fresh presenter each time the view moves
/// into a window, none while it is out of every window.
template <class T, class Base>
  requires std::derived_from<T, WBPresenter>
class WindowPresented : public Base {
 public:
  using Base::Base;

  /// The current presenter; none until the view is about to enter a window.
  const std::shared_ptr<T>& presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<T> presenter) { presenter_ = std::move(presenter); }

  void willMoveToWindow(ui::Window* newWindow) override {
    Base::willMoveToWindow(newWindow);
    if (newWindow) {
      presenter_ = WBPresenter::make<T>(this->sharedView());
    } else {
      presenter_.reset();
    }
  }

 protected:
  /// The view's own subscriptions; they live as long as the view.
  rx::DisposeBag disposeBag;

 private:
  std::shared_ptr<T> presenter_;
};

}  // namespace detail

/// A view whose presenter `T` exists while the view is in a window (built as it moves in, with
/// the view as its view; released as it moves out).
template <class T>
class WBView : public detail::WindowPresented<T, ui::View> {
 public:
  using detail::WindowPresented<T, ui::View>::WindowPresented;
};

/// A collection cell whose presenter `T` exists while the cell is in a window, like `WBView`.
template <class T>
class WBCollectionViewCell : public detail::WindowPresented<T, ui::CollectionViewCell> {
 public:
  using detail::WindowPresented<T, ui::CollectionViewCell>::WindowPresented;
};

}  // namespace wombat

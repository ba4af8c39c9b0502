#pragma once

#include <concepts>
#include <memory>

#include "wombat/navigation/wb_presenter.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/collection_view.h"
#include "wombat/platform/ui/view_controller.h"

namespace wombat {

namespace detail {

/// The presenter lifetime shared by the base controllers: a fresh presenter from each will-appear
/// to the next will-disappear.
template <class T, class Base>
  requires std::derived_from<T, WBPresenter>
class AppearancePresented : public Base {
 public:
  using Base::Base;

  /// The current presenter; none until the controller is about to appear.
  const std::shared_ptr<T>& presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<T> presenter) { presenter_ = std::move(presenter); }

  void viewWillAppear(bool animated) override {
    Base::viewWillAppear(animated);
    // The new presenter is built before the old one is released, as an assignment does.
    presenter_ = WBPresenter::make<T>(this->sharedController());
  }
  void viewWillDisappear(bool animated) override {
    Base::viewWillDisappear(animated);
    presenter_.reset();
  }

 protected:
  /// The controller's own subscriptions; they live as long as the controller.
  rx::DisposeBag disposeBag;

 private:
  std::shared_ptr<T> presenter_;
};

}  // namespace detail

/// A screen whose presenter `T` exists while it is on screen: built at every will-appear (with
/// the controller as its view), released at will-disappear.
template <class T>
class WBViewController : public detail::AppearancePresented<T, ui::ViewController> {};

/// A collection screen whose presenter `T` exists while it is on screen, like `WBViewController`.
template <class T>
class WBCollectionViewController : public detail::AppearancePresented<T, ui::CollectionViewController> {
 public:
  using detail::AppearancePresented<T, ui::CollectionViewController>::AppearancePresented;
};

}  // namespace wombat

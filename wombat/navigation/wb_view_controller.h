#pragma once

#include "wombat/navigation/presenter_slot.h"
#include "wombat/platform/ui/collection_view.h"
#include "wombat/platform/ui/view_controller.h"

namespace wombat {

namespace detail {

/// The presenter lifetime of the base controllers: a fresh presenter from each will-appear to the
/// next will-disappear.
template <class T, class Base>
class AppearancePresented : public PresenterSlot<T, Base> {
 public:
  using PresenterSlot<T, Base>::PresenterSlot;

  void viewWillAppear(bool animated) override {
    Base::viewWillAppear(animated);
    this->renewPresenter(this->sharedController());
  }
  void viewWillDisappear(bool animated) override {
    Base::viewWillDisappear(animated);
    this->releasePresenter();
  }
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

#pragma once

#include "wombat/navigation/presenter_slot.h"
#include "wombat/platform/ui/collection_view.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

namespace detail {

/// The presenter lifetime of the base views: a fresh presenter each time the view moves into a
/// window, none while it is out of every window.
template <class T, class Base>
class WindowPresented : public PresenterSlot<T, Base> {
 public:
  using PresenterSlot<T, Base>::PresenterSlot;

  void willMoveToWindow(ui::Window* newWindow) override {
    Base::willMoveToWindow(newWindow);
    if (newWindow) {
      this->renewPresenter(this->sharedView());
    } else {
      this->releasePresenter();
    }
  }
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

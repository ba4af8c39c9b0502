#pragma once

#include <concepts>
#include <memory>

#include "wombat/navigation/wb_presenter.h"
#include "wombat/platform/rx/disposable.h"

namespace wombat::detail {

/// The presenter `T` a base view or controller holds while it is shown, and its own
/// subscriptions. The base views and the base controllers differ only in the hooks that renew and
/// release the presenter (moving into a window; will-appear and will-disappear).
template <class T, class Base>
requires std::derived_from<T, WBPresenter>
class PresenterSlot : public Base {
 public:
  using Base::Base;

  /// The current presenter; none until the owner is about to be shown.
  const std::shared_ptr<T>& presenter() const { return presenter_; }
  void setPresenter(std::shared_ptr<T> presenter) { presenter_ = std::move(presenter); }

 protected:
  /// A fresh presenter serving `owner`. It is built before the old one is released, as an
  /// assignment does.
  void renewPresenter(const std::shared_ptr<ui::Responder>& owner) { presenter_ = WBPresenter::make<T>(owner); }
  void releasePresenter() { presenter_.reset(); }

  /// The owner's own subscriptions; they live as long as the owner.
  rx::DisposeBag disposeBag;

 private:
  std::shared_ptr<T> presenter_;
};

}  // namespace wombat::detail

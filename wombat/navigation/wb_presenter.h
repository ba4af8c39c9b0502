#pragma once

#include <concepts>
#include <memory>

#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/responder.h"

namespace wombat {

/// The base of presenters for screens that a host builds on `WBViewController`, `WBView`,
/// `WBCollectionViewController` or `WBCollectionViewCell`. It serves one view or controller, held
/// weakly, and sets itself up once, right after construction: presenters are made only by
/// `WBPresenter::make`, which constructs the most derived class and then calls its `setup`, so the
/// override runs with every field initialised. A derived presenter must implement `setup`.
class WBPresenter {
 public:
  /// Handed to constructors by `make` alone, so that no presenter exists without its set-up.
  class Construction {
    Construction() = default;
    friend class WBPresenter;
  };

  WBPresenter(Construction, const std::shared_ptr<ui::Responder>& view);
  virtual ~WBPresenter();
  WBPresenter(const WBPresenter&) = delete;
  WBPresenter& operator=(const WBPresenter&) = delete;

  /// Builds a `P` for `view` and runs its `setup(view)` once.
  template <class P>
  requires std::derived_from<P, WBPresenter> && std::constructible_from < P, Construction,
      const std::shared_ptr<ui::Responder>
  & > static std::shared_ptr<P> make(const std::shared_ptr<ui::Responder>& view) {
    auto presenter = std::make_shared<P>(Construction{}, view);
    static_cast<WBPresenter&>(*presenter).setup(view);
    return presenter;
  }

  /// The view or controller served; none once it is gone.
  std::shared_ptr<ui::Responder> view() const { return view_.lock(); }
  void setView(const std::shared_ptr<ui::Responder>& view) { view_ = view; }

 protected:
  /// Subscribes (into `disposeBag`) and binds `view`; called once, by `make`.
  virtual void setup(const std::shared_ptr<ui::Responder>& view) = 0;

  /// The presenter's subscriptions; they end when the presenter is released.
  rx::DisposeBag disposeBag;

 private:
  std::weak_ptr<ui::Responder> view_;
};

}  // namespace wombat

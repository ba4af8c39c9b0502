#pragma once

#include <memory>

namespace wombat {

/// What every presenter of the library adopts: its owner builds it, then binds it to the object it
/// drives with `attach`. `Item` is that object's type (a view, a screen, or an interface one of
/// them adopts); how the object is held (weakly or strongly) is each presenter's own choice.
template <class ItemT>
class Presenter {
 public:
  using Item = ItemT;
  virtual ~Presenter() = default;

  /// The object attached now; none before `attach`, or once a weakly held object is gone.
  virtual std::shared_ptr<Item> object() const = 0;
  virtual void setObject(std::shared_ptr<Item> object) = 0;
  /// Binds the presenter to `object`: stores it and subscribes to its events and its data.
  virtual void attach(std::shared_ptr<Item> object) = 0;
  /// Undoes the binding. By default nothing changes: the object stays attached and the
  /// subscriptions live until the presenter is released.
  virtual void dettach() {}
};

/// A presenter that holds its object weakly: the object (usually a view that owns the presenter)
/// is never kept alive by it.
template <class ItemT>
class WeakObjectPresenter : public Presenter<ItemT> {
 public:
  std::shared_ptr<ItemT> object() const override { return object_.lock(); }
  void setObject(std::shared_ptr<ItemT> object) override { object_ = object; }

 private:
  std::weak_ptr<ItemT> object_;
};

/// A presenter that holds its object strongly, for objects that the presenter outlives or owns.
template <class ItemT>
class StrongObjectPresenter : public Presenter<ItemT> {
 public:
  std::shared_ptr<ItemT> object() const override { return object_; }
  void setObject(std::shared_ptr<ItemT> object) override { object_ = std::move(object); }

 private:
  std::shared_ptr<ItemT> object_;
};

/// Names the kind of presenter an object is driven by; it requires nothing else.
template <class ItemT>
class PresenterObject {
 public:
  using Item = ItemT;
  virtual ~PresenterObject() = default;
};

}  // namespace wombat

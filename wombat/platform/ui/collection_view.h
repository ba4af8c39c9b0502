#pragma once

#include <memory>

#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/view_controller.h"

namespace wombat::ui {

/// Where the items of a collection view go. This base places nothing; concrete layouts derive
/// from it.
class CollectionViewLayout {
 public:
  virtual ~CollectionViewLayout() = default;
};

/// A scroll view that shows cells placed by its layout. Only what screens built on it need:
/// the layout it was made with.
class CollectionView : public ScrollView {
 public:
  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
      : ScrollView(frame), layout_(std::move(layout)) {}

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) { layout_ = std::move(layout); }

 private:
  std::shared_ptr<CollectionViewLayout> layout_;
};

/// A controller whose root view is a collection view with the layout it was made with.
class CollectionViewController : public ViewController {
 public:
  explicit CollectionViewController(
      std::shared_ptr<CollectionViewLayout> layout = std::make_shared<CollectionViewLayout>())
      : layout_(std::move(layout)) {}

  /// The root view as a collection view (loaded on first use).
  std::shared_ptr<CollectionView> collectionView();
  void loadView() override;

 private:
  std::shared_ptr<CollectionViewLayout> layout_;
};

/// One item of a collection view: a view whose content goes into `contentView`.
class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(const Rect& frame = {});

  /// The view the cell's content is added to; it follows the cell's size.
  const std::shared_ptr<View>& contentView();

 private:
  std::shared_ptr<View> contentView_;
};

}  // namespace wombat::ui

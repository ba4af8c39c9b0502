#include "wombat/platform/ui/collection_view.h"

#include "wombat/platform/ui/screen.h"

namespace wombat::ui {

std::shared_ptr<CollectionView> CollectionViewController::collectionView() {
  return std::dynamic_pointer_cast<CollectionView>(view());
}

void CollectionViewController::loadView() {
  setView(std::make_shared<CollectionView>(Screen::main().bounds(), layout_));
}

CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) {}

const std::shared_ptr<View>& CollectionViewCell::contentView() {
  // Made on first use: the cell is not yet owned by a shared pointer while it is constructed.
  if (!contentView_) {
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask({AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight});
    addSubview(contentView_);
  }
  return contentView_;
}

}  // namespace wombat::ui

/*
 * Checks that a collection view controller builds its root view with the layout it was given, and
 * that a cell creates a content view that fills it.
 */
#include "wombat/platform/ui/collection_view.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/ui_test_support.h"

namespace wombat::ui {
namespace {

TEST(CollectionViewTest, ControllerViewIsACollectionViewWithItsLayoutAndCellsHaveAContentView) {
  uitest::UiFixture ui;
  auto layout = std::make_shared<CollectionViewLayout>();
  auto controller = std::make_shared<CollectionViewController>(layout);
  ASSERT_NE(controller->collectionView(), nullptr);
  EXPECT_EQ(controller->collectionView()->collectionViewLayout(), layout);
  EXPECT_EQ(controller->view(), controller->collectionView());

  auto cell = std::make_shared<CollectionViewCell>(Rect{0, 0, 80, 40});
  const auto& content = cell->contentView();
  EXPECT_EQ(content->superview(), cell);
  EXPECT_EQ(content->frame(), (Rect{0, 0, 80, 40}));
  // The content view is resized through its flexible width and height, with no layout call in
  // between.
  cell->setFrame({0, 0, 120, 60});
  EXPECT_EQ(content->frame(), (Rect{0, 0, 120, 60}));
  EXPECT_EQ(cell->contentView(), content) << "made once";
}

}  // namespace
}  // namespace wombat::ui

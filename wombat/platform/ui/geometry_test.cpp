/*
 * Checks the geometry types against values worked out by hand. Results of plain arithmetic on
 * small whole numbers are compared exactly, while those that pass through sines, cosines or an
 * inversion get a tolerance of 1e-12. The 3-D rotation is checked against the 2-D one, which ties
 * the two matrix layouts together.
 */
#include "wombat/platform/ui/geometry.h"

#include <gtest/gtest.h>

#include <numbers>

namespace wombat::ui {
namespace {

TEST(Geometry, RectContainmentIncludesMinimumAndExcludesMaximumEdges) {
  Rect r{10, 20, 30, 40};
  struct Case {
    Point p;
    bool inside;
  };
  for (const auto& c : std::vector<Case>{
           {{10, 20}, true}, {{39.999, 59.999}, true}, {{40, 30}, false}, {{20, 60}, false}, {{9.999, 30}, false}}) {
    EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  EXPECT_EQ(r.intersection({30, 50, 100, 100}), (Rect{30, 50, 10, 10}));
  EXPECT_EQ(r.intersection({100, 100, 1, 1}), Rect{});
  EXPECT_EQ(r.unionWith({0, 0, 1, 1}), (Rect{0, 0, 40, 60}));
  // Insets run top, left, bottom, right: the width loses 2 + 4 and the height 1 + 3.
  EXPECT_EQ(r.insetBy(EdgeInsets{1, 2, 3, 4}), (Rect{12, 21, 24, 36}));
  EXPECT_EQ((Rect{10, 10, -4, -6}).standardized(), (Rect{6, 4, 4, 6}));
}

TEST(Geometry, AffineTransformsComposeAndInvert) {
  auto rot = AffineTransform::rotation(std::numbers::pi / 2);
  // A quarter turn takes the x axis onto the y axis.
  Point p = rot.apply(Point{1, 0});
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);

  auto t = AffineTransform::scale(2, 3).concat(AffineTransform::translation(5, 7));
  // Scaling first gives (2, 3), then the move gives (7, 10); the other order would give (12, 24).
  EXPECT_EQ(t.apply(Point{1, 1}), (Point{7, 10}));
  Point back = t.inverted().apply(Point{7, 10});
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 1, 1e-12);
  EXPECT_EQ(AffineTransform::mirror().apply(Rect{1, 2, 3, 4}), (Rect{-4, 2, 3, 4}));
  EXPECT_TRUE(AffineTransform::scale(1, 1).isIdentity());
  // A singular transform inverts to itself rather than to infinities.
  EXPECT_EQ(AffineTransform::scale(0, 1).inverted(), AffineTransform::scale(0, 1));
}

TEST(Geometry, Transform3DRotationAboutZMatchesTheAffineRotation) {
  auto r3 = Transform3D::rotation(0.3, 0, 0, 1);
  auto r2 = AffineTransform::rotation(0.3);
  EXPECT_TRUE(r3.isAffine());
  auto a = r3.affine();
  EXPECT_NEAR(a.a, r2.a, 1e-12);
  EXPECT_NEAR(a.b, r2.b, 1e-12);
  EXPECT_NEAR(a.c, r2.c, 1e-12);
  EXPECT_NEAR(a.d, r2.d, 1e-12);
  // Turning about x mixes y with z, which an affine transform cannot hold.
  EXPECT_FALSE(Transform3D::rotation(0.3, 1, 0, 0).isAffine());
  auto s = Transform3D::scale(2, 3, 1).concat(Transform3D::translation(1, 1, 0));
  EXPECT_EQ(s.affine().apply(Point{1, 1}), (Point{3, 4}));
}

}  // namespace
}  // namespace wombat::ui

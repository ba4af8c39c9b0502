/*
 * Checks how an image name and a screen scale lead to a file in a bundle, first with temporary
 * bundles filled with generated PNGs and then with the library's own bundle. The pixel side of a
 * generated file depends on the variant it stands for, so the decoded size and scale show which
 * one was chosen. Lookups return an optional that is empty for a missing or undecodable file, so
 * the tests assert a value before reading through it.
 */
#include "wombat/platform/ui/bundle_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/ui/image_codec.h"

namespace wombat::ui {
namespace {

// A PNG of `side` × `side` pixels, so the decoded width tells which file answered.
std::string pngOfSide(int side) {
  Bitmap bitmap(side, side);
  // Byte 3 of each RGBA group is alpha, so stepping by 4 from there makes the picture opaque.
  for (std::size_t i = 3; i < bitmap.rgba.size(); i += 4) bitmap.rgba[i] = 255;
  return *encodePng(bitmap);
}

TEST(BundleImageTest, PicksTheVariantForTheScreenElseTheNearestLarger) {
  struct Case {
    std::vector<int> variants;  // scales whose files exist (1, 2, 3)
    double screenScale;
    int expectedScale;  // 0: no image
  };
  const std::vector<Case> cases = {
      {{1, 2, 3}, 1, 1}, {{1, 2, 3}, 2, 2}, {{1, 2, 3}, 3, 3}, {{3}, 2, 3},
      {{1}, 3, 1},       {{1, 3}, 2, 3},    {{1, 2}, 3, 2},    {{}, 2, 0},
  };
  for (const auto& c : cases) {
    // A new bundle for each case keeps the variants of one case from answering in the next.
    bundle::TemporaryBundle bundle;
    for (int scale : c.variants) {
      // Appended, as GCC 12 misreports an overlap in "x" + text (GCC bug 105329).
      const std::string suffix = scale == 1 ? "" : std::string("@").append(std::to_string(scale)).append("x");
      // The side grows with the scale, so the right answer measures 10 × 10 points whichever
      // variant is chosen: scale 3 has 30 pixels, and 30 / 3 = 10.
      bundle.write("icon" + suffix + ".png", pngOfSide(10 * scale));
    }
    auto image = imageNamed("icon", bundle::Bundle(bundle.directory()), c.screenScale);
    SCOPED_TRACE("screen scale " + std::to_string(c.screenScale) + ", " + std::to_string(c.variants.size()) +
                 " variants");
    if (c.expectedScale == 0) {
      EXPECT_FALSE(image.has_value());
      continue;
    }
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->scale, c.expectedScale);
    EXPECT_EQ(image->size, (Size{10, 10}));
    EXPECT_EQ(image->name, "icon");
  }
}

TEST(BundleImageTest, FileNamesWithExtensionsDamagedFilesAndEscapes) {
  bundle::TemporaryBundle bundle;
  bundle.write("photo@2x.png", pngOfSide(8));
  bundle.write("broken.png", "not a picture");
  bundle.write("en.lproj/flag.png", pngOfSide(4));
  bundle::Bundle b(bundle.directory());

  auto exact = imageNamed("photo@2x.png", b);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->scale, 2);
  // 8 pixels at the scale 2 given by the file name make 4 points.
  EXPECT_EQ(exact->size, (Size{4, 4}));
  // The file exists but does not decode, which gives an empty result just as an absent file does.
  EXPECT_FALSE(imageNamed("broken", b).has_value());
  EXPECT_TRUE(imageNamed("flag", b).has_value()) << "localised images are found too";
  EXPECT_FALSE(imageNamed("", b).has_value());
  EXPECT_FALSE(imageNamed("../photo@2x.png", b).has_value());
}

TEST(BundleImageTest, TheLibraryBundleHasEveryImageAtEveryScale) {
  bundle::setLibraryBundleDirectory(std::nullopt);
  const char* names[] = {"times-small",
                         "menu",
                         "close_buuble_button",
                         "paperplane",
                         "question-circle-sm",
                         "logo_v",
                         "logo_wb",
                         "back",
                         "widget-pencil-icon",
                         "widget-chat-icon-vantor",
                         "widget-chat-icon-wb",
                         "VK",
                         "Viber",
                         "Facebook",
                         "Telegram"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto one = libraryImage(name, 1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->scale, 1);
    for (double scale : {2.0, 3.0}) {
      auto image = libraryImage(name, scale);
      ASSERT_TRUE(image.has_value());
      // A fallback to another variant would report that variant's scale, so equality here shows
      // that the variants for 2 and 3 both exist.
      EXPECT_EQ(image->scale, scale);
      EXPECT_EQ(image->size, one->size) << "every variant has the same size in points";
    }
  }
  EXPECT_FALSE(libraryImage("no-such-image").has_value());
}

}  // namespace
}  // namespace wombat::ui

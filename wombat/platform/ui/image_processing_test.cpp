/*
 * Checks the image operations on small bitmaps whose expected pixels can be worked out by hand.
 * `coordinates` writes each pixel's position into its colours, so a crop's origin can be read from
 * the result, while masks are judged by alpha at chosen pixels. Several cases use a scale of 2 to
 * catch a mix-up of points and pixels.
 */
#include "wombat/platform/ui/image_processing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace wombat::ui {
namespace {

// An opaque image whose pixel (x, y) has red x % 256 and green y % 256, so a pixel tells where it
// came from.
Image coordinates(int width, int height, double scale = 1) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x % 256);
      p[1] = static_cast<std::uint8_t>(y % 256);
      p[2] = 7;
      p[3] = 255;
    }
  }
  return Image::fromBitmap(std::make_shared<const Bitmap>(std::move(bitmap)), scale);
}

int alphaAt(const Image& image, int x, int y) { return image.bitmap->pixel(x, y)[3]; }
int redAt(const Image& image, int x, int y) { return image.bitmap->pixel(x, y)[0]; }
int greenAt(const Image& image, int x, int y) { return image.bitmap->pixel(x, y)[1]; }

TEST(ImageProcessingTest, CropWorksInBitmapPixelsAndClipsToTheBitmap) {
  const Image source = coordinates(8, 6, 2).withRenderingMode(RenderingMode::alwaysTemplate);
  // The rectangle counts pixels although the scale is 2, so 3 by 2 pixels come out as 1.5 by 1
  // points.
  auto cut = cropped(source, {2, 1, 3, 2});
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->bitmap->width, 3);
  EXPECT_EQ(cut->bitmap->height, 2);
  EXPECT_EQ(cut->size, (Size{1.5, 1}));
  EXPECT_TRUE(cut->isTemplate());
  EXPECT_EQ(redAt(*cut, 0, 0), 2);
  // Pixel (2, 1) of the cut comes from (4, 2) of the source, hence green 2.
  EXPECT_EQ(greenAt(*cut, 2, 1), 2);

  // The rectangle reaches to (16, 14) but the bitmap ends at (8, 6), which leaves 2 by 2 pixels.
  auto overhanging = cropped(source, {6, 4, 10, 10});
  ASSERT_TRUE(overhanging.has_value());
  EXPECT_EQ(overhanging->bitmap->width, 2);
  EXPECT_EQ(overhanging->bitmap->height, 2);

  // One rectangle starts exactly at the right edge and the next ends at -3, before the bitmap
  // begins; both leave nothing after clipping.
  EXPECT_FALSE(cropped(source, {8, 0, 2, 2}).has_value());
  EXPECT_FALSE(cropped(source, {-5, -5, 2, 2}).has_value());
  EXPECT_FALSE(cropped(Image::ofSize({8, 6}), {0, 0, 2, 2}).has_value());
}

TEST(ImageProcessingTest, CircleCropCutsTheCentredSquareWithAFlooredOffset) {
  struct Case {
    int width, height;
    double scale;
    int side;        // pixels of the result
    int firstRed;    // red of the result's left column: the source column it came from
    int firstGreen;  // green of its top row
  };
  const Case cases[] = {
      {300, 200, 1, 200, 50, 0},
      {301, 200, 1, 200, 50, 0},  // (301 - 200) / 2 = 50.5, floored
      {200, 300, 1, 200, 0, 50},
      {600, 400, 2, 400, 100, 0},  // points 300 × 200: offset 50 points, 100 pixels
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.scale));
    auto circle = circleCropped(coordinates(c.width, c.height, c.scale));
    ASSERT_TRUE(circle.has_value());
    EXPECT_EQ(circle->bitmap->width, c.side);
    EXPECT_EQ(circle->bitmap->height, c.side);
    EXPECT_EQ(circle->scale, c.scale);
    const int middle = c.side / 2;
    // Masking changes only alpha, so colours still tell the source position. The expected value
    // wraps at 256 just as `coordinates` does.
    EXPECT_EQ(redAt(*circle, 0, middle), c.firstRed % 256);
    EXPECT_EQ(greenAt(*circle, middle, 0), c.firstGreen % 256);
    EXPECT_EQ(alphaAt(*circle, 0, 0), 0);
    EXPECT_EQ(alphaAt(*circle, c.side - 1, c.side - 1), 0);
    EXPECT_EQ(alphaAt(*circle, middle, middle), 255);
    EXPECT_EQ(alphaAt(*circle, 0, middle) > 0, true);  // the circle touches the edges
  }
  EXPECT_FALSE(circleCropped(Image::ofSize({10, 10})).has_value());
}

TEST(ImageProcessingTest, OvalAndRoundedMasksOnlyTakeAwayAlpha) {
  const Image source = coordinates(40, 20);
  const Image oval = ovalMasked(source);
  EXPECT_EQ(alphaAt(oval, 0, 0), 0);
  EXPECT_EQ(alphaAt(oval, 20, 10), 255);
  // The farthest sample of this pixel from the centre, (20.875, 0.125), gives about 0.002 + 0.975,
  // below 1, so all 16 samples count and alpha stays 255.
  EXPECT_EQ(alphaAt(oval, 20, 0), 255);  // top middle lies on the oval
  EXPECT_EQ(redAt(oval, 20, 10), 20);

  const Image rounded = roundedCorners(coordinates(40, 20, 2), 4);  // 8 pixels at scale 2
  EXPECT_EQ(alphaAt(rounded, 0, 0), 0);
  // The corner's centre is (8, 8), and the nearest sample of this pixel, (1.875, 1.875), is about
  // 8.66 away, beyond the radius of 8.
  EXPECT_EQ(alphaAt(rounded, 1, 1), 0);
  // Columns from 8 on lie past the corner square, so only the vertical distance counts, at most
  // 7.875 here.
  EXPECT_EQ(alphaAt(rounded, 8, 0), 255);
  EXPECT_EQ(alphaAt(rounded, 0, 10), 255);
  // With radius 0 each sample is its own nearest centre at distance 0, so even the corner pixel
  // stays opaque.
  EXPECT_EQ(alphaAt(roundedCorners(source, 0), 0, 0), 255);
  // A radius beyond half the height makes round ends, not a wider cut.
  EXPECT_EQ(alphaAt(roundedCorners(source, 100), 20, 0), 255);
  EXPECT_EQ(alphaAt(roundedCorners(source, 100), 0, 10), 255);
  // The radius is limited to 10, half the height; the nearest sample is about 11.5 from the centre
  // (10, 10), so the pixel is cleared.
  EXPECT_EQ(alphaAt(roundedCorners(source, 100), 1, 1), 0);
}

TEST(ImageProcessingTest, TintFillAndMirror) {
  Bitmap shape(2, 1);
  // One opaque and one half-transparent pixel with different colours, so that tinting shows which
  // channels it replaces and mirroring shows the swap.
  shape.rgba = {10, 20, 30, 255, 40, 50, 60, 128};
  const Image source = Image::fromBitmap(std::make_shared<const Bitmap>(shape), 1);

  const Image red = tinted(source, Color::rgb255(255, 0, 0));
  EXPECT_EQ(red.bitmap->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 128}));
  const Image halfRed = tinted(source, Color::rgb255(255, 0, 0, 0.5));
  // An opaque pixel takes on the tint's own alpha: (255 × 128 + 127) / 255 = 128.
  EXPECT_EQ(halfRed.bitmap->rgba[3], 128);
  EXPECT_EQ(source.bitmap->rgba[0], 10) << "the source's shared pixels stay as they were";

  const Image flipped = mirrored(source);
  EXPECT_EQ(flipped.bitmap->rgba, (std::vector<std::uint8_t>{40, 50, 60, 128, 10, 20, 30, 255}));
  // Width 5 has a centre column with no partner; mirroring twice must bring back every pixel, that
  // column included.
  EXPECT_EQ(mirrored(mirrored(coordinates(5, 3))).bitmap->rgba, coordinates(5, 3).bitmap->rgba);

  const Image fill = filledImage({3, 2}, Color::rgb255(1, 2, 3), 2);
  // The size stays in points while the bitmap is twice as large each way, 6 by 4 pixels.
  EXPECT_EQ(fill.size, (Size{3, 2}));
  EXPECT_EQ(fill.bitmap->width, 6);
  EXPECT_EQ(fill.bitmap->height, 4);
  EXPECT_EQ(fill.bitmap->rgba[0], 1);
  EXPECT_EQ(fill.bitmap->rgba[3], 255);

  const Image empty = Image::ofSize({4, 4});
  // Without a bitmap there is nothing to paint or flip, so the result must equal the input.
  EXPECT_EQ(tinted(empty, Color::red()), empty);
  EXPECT_EQ(mirrored(empty), empty);
}

}  // namespace
}  // namespace wombat::ui

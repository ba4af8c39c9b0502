/*
 * Checks the renderer by building small view trees, rendering them and reading single pixels back,
 * at places chosen on either side of an edge. Where text is drawn, inked pixels are counted
 * instead, and one picture is compared with a stored one. Other tests compare whole buffers, to
 * show that clipped drawing equals the full drawing inside the clip and that reused storage
 * carries nothing from one picture to the next.
 */
#include "wombat/platform/ui/render/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/ui/blur_view.h"
#include "wombat/platform/ui/image_codec.h"
#include "wombat/platform/ui/image_processing.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/render/cairo_surface.h"
#include "wombat/platform/ui/render/pango_text_metrics.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/shape_layer.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {
namespace {

struct Rgba {
  int r, g, b, a;
};

// The bytes lie as red, green, blue, alpha and are not premultiplied: half-transparent red reads
// 255, 0, 0, 128. The image must have a bitmap.
Rgba pixelAt(const Image& image, int x, int y) {
  const std::uint8_t* p = image.bitmap->pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// The message carries the position and both colours, since many calls share one test. A tolerance
// of 3 a channel absorbs rounding, such as 127.5 stored as 127 or 128.
void expectPixel(const Image& image, int x, int y, Rgba expected, int tolerance = 3) {
  const Rgba got = pixelAt(image, x, y);
  EXPECT_TRUE(std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
              std::abs(got.b - expected.b) <= tolerance && std::abs(got.a - expected.a) <= tolerance)
      << "at (" << x << ", " << y << "): got " << got.r << "," << got.g << "," << got.b << "," << got.a << " expected "
      << expected.r << "," << expected.g << "," << expected.b << "," << expected.a;
}

std::shared_ptr<View> box(Rect frame, Color color) {
  auto view = View::make(frame);
  view->setBackgroundColor(color);
  return view;
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

TEST(RenderTest, BackgroundsNestInTheirFramesAtTheGivenScale) {
  auto root = box({100, 100, 20, 10}, Color::white());  // the root's own position is ignored
  root->addSubview(box({5, 2, 4, 4}, Color::red()));
  const Image image = render(*root, RenderOptions{2, std::nullopt});
  ASSERT_TRUE(image.bitmap);
  EXPECT_EQ(image.bitmap->width, 40);
  EXPECT_EQ(image.bitmap->height, 20);
  EXPECT_EQ(image.size, (Size{20, 10}));
  expectPixel(image, 0, 0, kWhite);
  // At scale 2 the child's points 5 to 9 across and 2 to 6 down become pixels 10 to 17 and 4 to
  // 11, so (17, 11) is its last pixel and (18, 12) lies just beyond it.
  expectPixel(image, 11, 5, kRed);
  expectPixel(image, 17, 11, kRed);
  expectPixel(image, 18, 12, kWhite);
}

TEST(RenderTest, ImageViewsPlaceTheirPictureByContentModeAndTintTemplates) {
  auto root = box({0, 0, 40, 20}, Color::white());
  // A 10x10 red picture in a 20x10 view: fit leaves white at the sides, fill covers all.
  auto fit = std::make_shared<ImageView>(filledImage({10, 10}, Color::red()));
  fit->setFrame({0, 0, 20, 10});
  fit->setContentMode(ContentMode::scaleAspectFit);
  root->addSubview(fit);
  auto fill = std::make_shared<ImageView>(filledImage({10, 10}, Color::red()));
  fill->setFrame({20, 0, 20, 10});
  fill->setContentMode(ContentMode::scaleToFill);
  root->addSubview(fill);
  auto tinted =
      std::make_shared<ImageView>(filledImage({10, 10}, Color::red()).withRenderingMode(RenderingMode::alwaysTemplate));
  tinted->setFrame({0, 10, 10, 10});
  tinted->setTintColor(Color::blue());
  root->addSubview(tinted);

  const Image image = render(*root, RenderOptions{1, std::nullopt});
  // Fitted, the 10-point square sits in the middle of its 20-point view, from x 5 to 15; filled,
  // it is stretched from 20 to 40.
  expectPixel(image, 2, 5, kWhite);
  expectPixel(image, 10, 5, kRed);
  expectPixel(image, 18, 5, kWhite);
  expectPixel(image, 22, 5, kRed);
  expectPixel(image, 38, 5, kRed);
  // The picture itself is red; drawn as a template it has to give way to the tint.
  expectPixel(image, 5, 15, kBlue);
}

TEST(RenderTest, PicturesOfViewsGoOverTheirBackgroundUnderTheirSubviewsAndStayInAScrolledFrame) {
  auto root = box({0, 0, 40, 20}, Color::white());
  auto pictured = box({0, 0, 10, 10}, Color::red());
  pictured->addSubview(box({5, 0, 5, 10}, Color::blue()));
  root->addSubview(pictured);
  // A scrolled view: its picture covers what it shows, not where its content starts.
  auto scrolled = std::make_shared<ScrollView>(Rect{20, 0, 10, 10});
  scrolled->setBackgroundColor(Color::red());
  scrolled->setContentSize({10, 100});
  // The offset moves the bounds' origin to y 40. A picture placed at 0 in content coordinates
  // would be scrolled out of sight, and the pixels at (21, 1) and (29, 9) would stay red.
  scrolled->setContentOffset({0, 40});
  root->addSubview(scrolled);
  auto unpictured = box({0, 10, 10, 10}, Color::red());
  root->addSubview(unpictured);

  const Image green = filledImage({10, 10}, Color::green());
  RenderOptions options;
  // Views are told apart by address; the blue child and the unpictured box get no picture and are
  // drawn as they stand.
  options.pictureOf = [&](const View& view) -> std::optional<Image> {
    if (&view == pictured.get() || &view == scrolled.get()) return green;
    return std::nullopt;
  };
  const Image image = render(*root, options);
  constexpr Rgba kGreen{0, 255, 0, 255};
  expectPixel(image, 1, 1, kGreen);
  expectPixel(image, 4, 9, kGreen);
  expectPixel(image, 7, 5, kBlue);
  expectPixel(image, 21, 1, kGreen);
  expectPixel(image, 29, 9, kGreen);
  expectPixel(image, 35, 5, kWhite);
  expectPixel(image, 5, 15, kRed);

  // Without the pictures the views draw as they are.
  const Image plain = render(*root);
  expectPixel(plain, 1, 1, kRed);
  expectPixel(plain, 21, 1, kRed);
}

TEST(RenderTest, BlurViewsAreATranslucentFillAndTextViewsDrawTheirText) {
  auto root = box({0, 0, 80, 40}, Color::white());
  auto blur = std::make_shared<BlurView>(BlurEffectStyle::dark, Rect{0, 0, 20, 20});
  root->addSubview(blur);
  auto text = std::make_shared<TextView>(Rect{20, 0, 60, 40});
  text->setFont(Font::systemFont(15));
  text->setText("Hello");
  root->addSubview(text);

  const Image image = render(*root, RenderOptions{1, std::nullopt});
  const Rgba blurred = pixelAt(image, 10, 10);
  EXPECT_LT(blurred.r, 250) << "the fill darkens what lies behind";
  EXPECT_EQ(blurred.a, 255);
  // Dark pixels are counted over a region rather than checked one by one, because where glyph
  // edges fall depends on the font rasteriser.
  int ink = 0;
  for (int y = 8; y < 30; ++y) {
    for (int x = 25; x < 75; ++x) ink += pixelAt(image, x, y).r < 128;
  }
  EXPECT_GT(ink, 20) << "the text's glyphs are drawn inside the container inset";
}

TEST(RenderTest, ATintedBlurIsItsTintAtTheTintAlphaOverWhatLiesBehind) {
  auto root = box({0, 0, 20, 20}, Color::black());
  auto blur = std::make_shared<BlurView>(BlurEffectStyle::dark, Rect{0, 0, 20, 10});
  blur->setColorTint(Color::white());
  blur->setColorTintAlpha(0.9);
  blur->setBlurRadius(20);
  root->addSubview(blur);
  EXPECT_EQ(blur->fillColor(), Color::white(1, 0.9)) << "the tint wins over the style";

  const Image image = render(*root, RenderOptions{1, std::nullopt});
  expectPixel(image, 10, 5, {230, 230, 230, 255});  // 90 % white over black
  expectPixel(image, 10, 15, {0, 0, 0, 255});

  blur->setColorTint(std::nullopt);
  EXPECT_EQ(blur->fillColor(), Color::white(0.11, 0.73)) << "without a tint the style's fill is back";
}

TEST(RenderTest, ATintedBlurKeepsItsHueAndAnUnstyledUntintedOneDrawsNothing) {
  auto root = box({0, 0, 20, 10}, Color::white());
  auto blur = std::make_shared<BlurView>(BlurEffectStyle::dark, Rect{0, 0, 10, 10});
  blur->setColorTint(Color::red());
  blur->setColorTintAlpha(0.5);
  root->addSubview(blur);
  auto untinted = std::make_shared<BlurView>(std::nullopt, Rect{10, 0, 10, 10});
  root->addSubview(untinted);

  const Image image = render(*root, RenderOptions{1, std::nullopt});
  // Half red over white: red stays 255, while green and blue keep half of the white, 127.5,
  // rounded.
  expectPixel(image, 5, 5, {255, 128, 128, 255});
  expectPixel(image, 15, 5, kWhite);  // no style, no tint: nothing drawn
}

TEST(RenderTest, VisibilityClippingCornersAndBorders) {
  auto root = box({0, 0, 40, 40}, Color::white());
  auto hidden = box({0, 0, 10, 10}, Color::red());
  hidden->setHidden(true);
  root->addSubview(hidden);

  auto clipping = box({20, 0, 10, 10}, Color::blue());
  clipping->setClipsToBounds(true);
  clipping->addSubview(box({5, 5, 20, 20}, Color::red()));  // sticks out of its parent
  root->addSubview(clipping);

  auto overflowing = box({0, 20, 10, 10}, Color::blue());
  overflowing->addSubview(box({5, 5, 10, 10}, Color::red()));  // no clipping: drawn outside
  root->addSubview(overflowing);

  auto rounded = box({20, 20, 20, 20}, Color::red());
  rounded->layer()->setCornerRadius(10);
  rounded->layer()->setBorderWidth(2);
  rounded->layer()->setBorderColor(Color::blue());
  root->addSubview(rounded);

  const Image image = render(*root);
  expectPixel(image, 5, 5, kWhite);    // hidden
  // The child spans x 25 to 45 and y 5 to 25 in the root, and the clip ends at x 30 and y 10, so
  // (27, 7) lies inside both and (27, 12) is past the clip.
  expectPixel(image, 27, 7, kRed);     // child inside the clip
  expectPixel(image, 27, 12, kWhite);  // child outside the clip
  // Here the child covers x 5 to 15 and y 25 to 35, and the point lies beyond the parent, which
  // ends at x 10 and y 30.
  expectPixel(image, 12, 32, kRed);    // overflowing child drawn
  // Radius 10 on a 20-point box makes a circle, which leaves the corner empty. The 2-point border
  // lies inside the bounds, from y 20 to 22 at the top, so (30, 21) is blue.
  expectPixel(image, 20, 20, kWhite);  // rounded corner cut away
  expectPixel(image, 30, 30, kRed);    // middle of the rounded box
  expectPixel(image, 30, 21, kBlue);   // top edge: border
}

TEST(RenderTest, AlphaTransformsShapesAndShadows) {
  auto root = box({0, 0, 60, 40}, Color::white());
  auto faded = box({0, 0, 10, 10}, Color::red());
  faded->setAlpha(0.5);
  root->addSubview(faded);

  auto turned = box({20, 0, 20, 4}, Color::blue());
  turned->setTransform(AffineTransform::rotation(std::numbers::pi / 2));  // a 4 × 20 bar about the centre
  root->addSubview(turned);

  auto shape = ShapeLayer::create();
  shape->setFrame({0, 20, 20, 20});
  shape->setPath(Path::ellipse({0, 0, 20, 20}));
  shape->setFillColor(Color::red());
  root->layer()->addSublayer(shape);

  auto shadowed = box({44, 20, 10, 10}, Color::white());
  shadowed->layer()->setShadowColor(Color::black());
  shadowed->layer()->setShadowOpacity(1);
  shadowed->layer()->setShadowOffset({0, 4});
  shadowed->layer()->setShadowRadius(1);
  root->addSubview(shadowed);

  const Image image = render(*root);
  expectPixel(image, 5, 5, {255, 128, 128, 255});
  // The bar's centre is (30, 2). Turned, it spans x 28 to 32 and y -8 to 12, so (30, 9) is covered
  // and (22, 2), which the unturned bar would cover, is not.
  expectPixel(image, 30, 2, kBlue);
  expectPixel(image, 30, 9, kBlue);   // the turned bar reaches down to y = 12
  expectPixel(image, 22, 2, kWhite);  // and no longer spans its old width
  expectPixel(image, 10, 30, kRed);
  // Seen from the centre (10, 30) this pixel is about 12 away, beyond the radius of 10 though
  // inside the layer's frame.
  expectPixel(image, 1, 21, kWhite);   // outside the ellipse
  expectPixel(image, 49, 25, kWhite);  // the box covers its own shadow
  // The box ends at y 30 and its shadow, moved down by 4, at about 34. Row 32 is therefore shadow
  // alone, and row 38 is clear of it but for the blur's tail, hence the wide tolerance there.
  const Rgba shade = pixelAt(image, 49, 32);
  EXPECT_LT(shade.r, 128) << "shadow below the box";
  expectPixel(image, 49, 38, kWhite, 40);
}

TEST(RenderTest, LabelsDrawTheirTextInTheirColour) {
  auto previous = TextMetrics::current();
  auto root = box({0, 0, 120, 30}, Color::white());
  auto label = View::make<Label>(Rect{4, 4, 112, 22});
  label->setText("Wombat");
  label->setFont(Font::boldSystemFont(18));
  label->setTextColor(Color::blue());
  root->addSubview(label);
  const Image image = render(*root);
  int blue = 0, red = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      const Rgba p = pixelAt(image, x, y);
      // The thresholds leave blended glyph edges uncounted. Red pixels would show that the red and
      // blue channels had been swapped.
      if (p.b > 200 && p.r < 60) ++blue;
      if (p.r > 200 && p.b < 60) ++red;
    }
  }
  EXPECT_GT(blue, 60) << "glyph pixels";
  EXPECT_EQ(red, 0);
  expectPixel(image, 118, 2, kWhite);
  TextMetrics::setDefault(previous);
}

// Compares `image` with the committed picture `name` in testdata/render: at most one pixel in
// two hundred may differ by more than 8 in a channel (font rasterisers differ a little between
// versions). WOMBAT_UPDATE_GOLDENS=1 writes the picture instead.
void expectMatchesGolden(const Image& image, const std::string& name) {
  const auto path = std::filesystem::path(WOMBAT_DATA_DIR) / "render" / name;
  if (std::getenv("WOMBAT_UPDATE_GOLDENS")) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(writePng(image, path));
    return;
  }
  auto golden = readImageFile(path);
  ASSERT_TRUE(golden.has_value()) << path;
  // The sizes must match first, since the loop below indexes both buffers by the golden picture's
  // size.
  ASSERT_EQ(golden->bitmap->width, image.bitmap->width);
  ASSERT_EQ(golden->bitmap->height, image.bitmap->height);
  std::size_t differing = 0;
  const auto& a = golden->bitmap->rgba;
  const auto& b = image.bitmap->rgba;
  // A pixel counts once however many of its channels differ. A picture of 240 × 120 has 28800
  // pixels, of which 144 may differ.
  for (std::size_t i = 0; i < a.size(); i += 4) {
    for (std::size_t c = 0; c < 4; ++c) {
      if (std::abs(int(a[i + c]) - int(b[i + c])) > 8) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_LE(differing, a.size() / 4 / 200) << name << ": " << differing << " pixels differ";
}

TEST(RenderTest, ACardMatchesItsGoldenPicture) {
  auto previous = TextMetrics::current();
  auto root = box({0, 0, 120, 60}, Color::rgb255(242, 242, 247));
  auto card = box({10, 8, 100, 40}, Color::white());
  card->layer()->setCornerRadius(10);
  card->layer()->setShadowOpacity(0.3);
  card->layer()->setShadowRadius(3);
  card->layer()->setShadowOffset({0, 2});
  auto badge = box({80, 4, 16, 16}, Color::rgb255(255, 59, 48));
  badge->layer()->setCornerRadius(8);
  badge->layer()->setBorderWidth(1.5);
  badge->layer()->setBorderColor(Color::white());
  auto title = View::make<Label>(Rect{10, 8, 70, 24});
  title->setText("Hello");
  title->setFont(Font::boldSystemFont(15));
  title->setTextColor(Color::rgb255(51, 51, 51));
  auto tick = ShapeLayer::create();
  tick->setFrame({10, 28, 20, 10});
  Path path;
  path.moveTo({2, 5});
  path.lineTo({7, 9});
  path.lineTo({18, 1});
  tick->setPath(path);
  // Without a fill colour the open path is only stroked; a fill would close it into a triangle.
  tick->setFillColor(std::nullopt);
  tick->setStrokeColor(Color::rgb255(52, 199, 89));
  tick->setLineWidth(2);
  tick->setLineCap(LineCap::round);
  card->addSubview(title);
  card->addSubview(badge);
  card->layer()->addSublayer(tick);
  root->addSubview(card);
  expectMatchesGolden(render(*root, RenderOptions{2, std::nullopt}), "card@2x.png");
  TextMetrics::setDefault(previous);
}

// A screen with what the renderer draws differently when parts lie outside a clip: shadows, text,
// a sublayer outside its unclipped superview, a translucent group and a picture.
std::shared_ptr<View> clippingScene() {
  auto root = box({0, 0, 80, 60}, Color::rgb255(242, 242, 247));
  auto card = box({6, 6, 40, 20}, Color::white());
  card->layer()->setCornerRadius(6);
  card->layer()->setShadowOpacity(0.4);
  card->layer()->setShadowRadius(3);
  auto label = View::make<Label>(Rect{2, 2, 36, 16});
  label->setText("Hi there");
  card->addSubview(label);
  // In the root this covers x 36 to 56 and y 30 to 40, wholly below the card, which ends at y 26;
  // its right end lies beneath the faded box.
  auto outside = box({30, 24, 20, 10}, Color::rgb255(52, 199, 89));  // below the card, still drawn
  card->addSubview(outside);
  auto faded = box({50, 30, 24, 24}, Color::blue());
  // An opacity below 1 sends the box and its child through an offscreen group, whose result must
  // not depend on the clip.
  faded->setAlpha(0.5);
  faded->addSubview(box({4, 4, 8, 8}, Color::red()));
  auto picture = View::make(Rect{60, 4, 12, 12});
  picture->layer()->setContents(filledImage({6, 6}, Color::rgb255(240, 160, 60), 2));
  root->addSubview(card);
  root->addSubview(faded);
  root->addSubview(picture);
  return root;
}

TEST(RenderTest, DrawingClippedToAnAreaMatchesTheWholeDrawingThereAndLeavesTheRest) {
  installPangoTextMetrics();
  auto root = clippingScene();
  const int width = 160, height = 120;
  auto draw = [&](const Rect* clip) {
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    CairoContextPtr cr(cairo_create(surface.get()));
    // The opaque root covers all 160 × 120 pixels when nothing clips it, so magenta left over
    // shows that nothing was drawn there.
    cairo_set_source_rgb(cr.get(), 1, 0, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), 2, 2);
    if (clip) {
      cairo_rectangle(cr.get(), clip->x, clip->y, clip->width, clip->height);
      cairo_clip(cr.get());
    }
    drawInto(cr.get(), *root);
    return bitmapFromSurface(surface.get());
  };
  const Bitmap whole = draw(nullptr);
  // Areas in whole points fall on pixel borders at scale 2, so the clip has no half-covered edges
  // and pixels can be compared exactly. The last area, y 26 to 30, lies just below the card and
  // holds part of its shadow, which a check against the card's bounds alone would lose.
  const Rect areas[] = {{0, 0, 80, 60}, {0, 0, 10, 10}, {20, 10, 20, 10}, {28, 22, 10, 6},
                        {55, 35, 5, 5}, {62, 6, 4, 4},  {44, 0, 36, 60},  {0, 26, 80, 4}};
  for (const Rect& area : areas) {
    SCOPED_TRACE(testing::Message() << area.x << "," << area.y << " " << area.width << "x" << area.height);
    const Bitmap clipped = draw(&area);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Tested at the pixel's centre, so a pixel along an area's border belongs clearly to one
        // side.
        const bool inside =
            Rect{area.x * 2, area.y * 2, area.width * 2, area.height * 2}.contains(Point{x + 0.5, y + 0.5});
        const std::uint8_t* expected = inside ? whole.pixel(x, y) : nullptr;
        const std::uint8_t magenta[4] = {255, 0, 255, 255};
        if (!expected) expected = magenta;
        if (!std::equal(expected, expected + 4, clipped.pixel(x, y))) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(RenderTest, PicturesDrawnInTurnDoNotShareOrKeepEachOthersPixels) {
  // Translucent pixels show whether a reused buffer was cleared.
  auto first = box({0, 0, 8, 8}, Color::red().withAlpha(0.5));
  auto second = box({0, 0, 8, 8}, Color::blue());
  second->addSubview(box({2, 2, 2, 2}, Color::white()));
  std::vector<std::uint8_t> firstPixels;
  {
    // Both pictures take 16 × 16 × 4 = 1024 bytes, so it is the reference held here that keeps the
    // second from being given the first one's storage.
    const Image held = render(*first, RenderOptions{2, std::nullopt});
    firstPixels = held.bitmap->rgba;
    const Image other = render(*second, RenderOptions{2, std::nullopt});
    EXPECT_EQ(held.bitmap->rgba, firstPixels);  // a picture still held is never drawn over
    EXPECT_NE(other.bitmap->rgba, firstPixels);
  }
  for (int turn = 0; turn < 3; ++turn) {
    // This picture is dropped at once and its buffer goes to the next one. Half-transparent red
    // over leftover blue would come out mixed, so the buffer has to be cleared in between.
    render(*second, RenderOptions{2, std::nullopt});
    EXPECT_EQ(render(*first, RenderOptions{2, std::nullopt}).bitmap->rgba, firstPixels);
  }
  // A smaller picture drawn from the larger buffer must report its own 256 bytes, not the 1024
  // that were kept.
  const Image small = render(*first, RenderOptions{1, std::nullopt});
  EXPECT_EQ(small.bitmap->rgba.size(), 8u * 8 * 4);
  expectPixel(small, 3, 3, {255, 0, 0, 128}, 1);
}

TEST(RenderTest, ANewImageIsDrawnWhereAGoneOneWas) {
  auto root = View::make<ImageView>(Rect{0, 0, 4, 4});
  // Neighbouring colours differ, so a picture left over from the turn before shows up as a wrong
  // colour.
  const Color colors[] = {Color::red(), Color::blue(), Color::red(), Color::white()};
  const Rgba expected[] = {kRed, kBlue, kRed, kWhite};
  for (int i = 0; i < 4; ++i) {
    // Each image replaces the last; what was converted for the last must not be drawn for it.
    root->setImage(filledImage({4, 4}, colors[i], 1));
    expectPixel(render(*root), 2, 2, expected[i]);
  }
}

TEST(RenderTest, WritePngWritesWhatWasDrawn) {
  auto root = box({0, 0, 3, 2}, Color::red());
  const Image image = render(*root);
  const bundle::TemporaryBundle folder;
  const auto path = folder.directory() / "render-test.png";
  ASSERT_TRUE(writePng(image, path));
  auto back = readImageFile(path);
  ASSERT_TRUE(back.has_value());
  // PNG is lossless, so the bytes must come back exactly.
  EXPECT_EQ(back->bitmap->rgba, image.bitmap->rgba);
  // An image with a size but no bitmap has nothing to encode, and a file in a folder that does not
  // exist cannot be opened.
  EXPECT_FALSE(writePng(Image::ofSize({3, 2}), path));
  EXPECT_FALSE(writePng(image, "/nonexistent-folder/x.png"));
}

}  // namespace
}  // namespace wombat::ui

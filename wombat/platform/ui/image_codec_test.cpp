/*
 * Checks the image decoder and PNG encoder against pictures built in memory, plus one large JPEG
 * read from the data directory. The helpers produce the inputs: a PNG comes from encoding
 * `gradient`, a JPEG from `solidJpeg`, and a header that lies about its size from patching a real
 * PNG. The tests then cover exact round trips, refusal of bad input, and decoding reduced to a
 * fit, where pixel counts shrink while the size in points must not. PNG results are compared
 * exactly and JPEG colours within a tolerance, because JPEG is lossy.
 */
#include "wombat/platform/ui/image_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/image/jpeg_decoder_limits.h"
#include "wombat/platform/image/jpeg_test_support.h"

namespace wombat::ui {
namespace {

// Red and alpha vary with x and green with y, so swapped axes or channels show up. In a 5 x 3
// picture alpha runs from 255 down to 135; in wide ones the values wrap modulo 256, which is
// harmless where only sizes are compared.
Bitmap gradient(int width, int height) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 40);
      p[1] = static_cast<std::uint8_t>(y * 60);
      p[2] = 200;
      p[3] = static_cast<std::uint8_t>(255 - x * 30);  // partly transparent, straight alpha
    }
  }
  return bitmap;
}

// A baseline JPEG of one colour, written with libjpeg.
std::string solidJpeg(int width, int height, std::array<std::uint8_t, 3> rgb) {
  // The row callback ignores the row number, since each row holds the same colour.
  return image::encodeTestJpeg(static_cast<unsigned>(width), static_cast<unsigned>(height), 3, 95,
                               [width, rgb](unsigned, unsigned char* row) {
                                 for (int x = 0; x < width; ++x) std::copy(rgb.begin(), rgb.end(), row + x * 3);
                               });
}

// Computes the checksum PNG stores after each chunk, bit by bit and without a table, which is fast
// enough for a 17-byte header.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  // Read as unsigned: a sign-extended byte above 0x7f would also flip the upper 24 bits of the
  // checksum.
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // `0u - (crc & 1u)` is all ones when the bit about to be shifted out is 1 and zero otherwise,
    // so the constant is mixed in only for a 1 bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites four bytes in place, most significant first, so `bytes` must reach at least to `at +
// 4`. 100000 (0x186a0) becomes 00 01 86 a0.
void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// A valid PNG whose header claims `width` × `height` pixels (the header's checksum fixed up).
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string bytes = *encodePng(gradient(1, 1));
  putBigEndian(bytes, 16, width);  // signature (8) + length (4) + "IHDR" (4)
  putBigEndian(bytes, 20, height);
  // Done last, because the checksum covers both sizes: 4 bytes of chunk type and 13 of data, from
  // offset 12 to 28, with the checksum itself at 29.
  putBigEndian(bytes, 29, crc32(std::string_view(bytes).substr(12, 17)));
  return bytes;
}

TEST(ImageCodecTest, PngKeepsStraightAlphaPixelsExactly) {
  const Bitmap original = gradient(5, 3);
  auto bytes = encodePng(original);
  ASSERT_TRUE(bytes.has_value());
  auto decoded = decodeImage(*bytes, 2);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_TRUE(decoded->bitmap);
  // Equality is exact because PNG is lossless; a step that premultiplied by alpha and divided back
  // would lose low bits here.
  EXPECT_EQ(decoded->bitmap->rgba, original.rgba);
  EXPECT_EQ(decoded->size, (Size{2.5, 1.5}));
  EXPECT_EQ(decoded->scale, 2);
}

TEST(ImageCodecTest, JpegDecodesToOpaqueRgba) {
  auto decoded = decodeImage(solidJpeg(16, 8, {200, 40, 90}));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size, (Size{16, 8}));
  // A pixel away from the edges; the colours may drift by 4, but alpha has to be exactly 255.
  const std::uint8_t* p = decoded->bitmap->pixel(7, 3);
  EXPECT_NEAR(p[0], 200, 4);
  EXPECT_NEAR(p[1], 40, 4);
  EXPECT_NEAR(p[2], 90, 4);
  EXPECT_EQ(p[3], 255);
}

TEST(ImageCodecTest, RefusesDamagedAndOversizedInput) {
  const std::string png = *encodePng(gradient(4, 4));
  const std::string jpeg = solidJpeg(8, 8, {1, 2, 3});
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"text", "hello, world"},
      {"gif", "GIF89a\x01\x00\x01\x00"},
      {"png signature only", png.substr(0, 8)},
      {"png cut in the middle", png.substr(0, png.size() / 2)},
      {"png with its data damaged", png.substr(0, 40) + std::string(png.size() - 40, '\x7f')},
      {"jpeg signature only", jpeg.substr(0, 3)},
      {"jpeg cut in the middle", jpeg.substr(0, jpeg.size() / 2)},
      {"png claiming 100000 x 100000 pixels", pngClaiming(100000, 100000)},
      {"png claiming 0 x 5 pixels", pngClaiming(0, 5)},
  };
  // Each input is tried twice because the paths differ: without a fit a PNG is read whole, while a
  // 4 x 4 one with a 2 x 2 fit has factor 2 and is streamed row by row.
  for (const auto& c : cases) {
    EXPECT_FALSE(decodeImage(c.bytes).has_value()) << c.what;
    EXPECT_FALSE(decodeImage(c.bytes, 1, PixelSize{2, 2}).has_value()) << c.what << ", decoded to fit";
  }
  // Without this control, the cases with false sizes could be refused for a bad checksum and still
  // pass.
  EXPECT_TRUE(decodeImage(pngClaiming(1, 1)).has_value()) << "the checksum fix-up itself is sound";
}

// Each scan is a pass over the whole picture: a file of a few thousand empty scans declaring 36
// megapixels took many seconds to refuse or show.
TEST(ImageCodecTest, RefusesAJpegOfMoreScansThanTheLimit) {
  // A file with 20 scans must decode, which shows that the refusal below comes from the number of
  // scans and not from their being empty.
  const auto few = decodeImage(image::jpegOfEmptyScans(500, 400, 20));
  ASSERT_TRUE(few.has_value());
  EXPECT_EQ(few->size, (Size{500, 400}));
  EXPECT_FALSE(decodeImage(image::jpegOfEmptyScans(500, 400, image::kMaxJpegScans + 1)).has_value());
}

TEST(ImageCodecTest, EncodingRefusesAnInconsistentBitmap) {
  Bitmap empty;
  EXPECT_FALSE(encodePng(empty).has_value());
  // 4 x 4 pixels need 64 bytes; with 10 left, an encoder trusting the dimensions would read past
  // the end.
  Bitmap shortPixels(4, 4);
  shortPixels.rgba.resize(10);
  EXPECT_FALSE(encodePng(shortPixels).has_value());
}

// A picture for a small view is decoded only as finely as the view needs: a 672-byte JPEG that
// declares 40 megapixels (8000 x 5000, light above, dark below) never exists in full, and keeps
// the point size of the full picture.
TEST(ImageCodecTest, DecodesOnlyAsFinelyAsTheViewNeeds) {
  std::ifstream in(std::filesystem::path(WOMBAT_DATA_DIR) / "images" / "forty-megapixels.jpg", std::ios::binary);
  const std::string huge((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_LT(huge.size(), 3000u);
  // 5000 / 200 gives factor 25, so libjpeg decodes at an eighth, 1000 x 625, and the reducer then
  // averages blocks of 3 x 3, leaving roughly 333 x 208.
  const auto image = decodeImage(huge, 2, PixelSize{200, 200});
  ASSERT_TRUE(image && image->bitmap);
  const Bitmap& bitmap = *image->bitmap;
  EXPECT_GE(bitmap.width, 200);
  EXPECT_GE(bitmap.height, 200);
  EXPECT_LE(static_cast<long long>(bitmap.width) * bitmap.height, 4 * 400 * 400);
  // Points come from the full 8000 x 5000 at scale 2, not from the pixels actually decoded.
  EXPECT_EQ(image->size, (Size{4000, 2500}));
  EXPECT_NEAR(bitmap.pixel(0, 0)[0], 200, 3);
  EXPECT_NEAR(bitmap.pixel(0, bitmap.height - 1)[0], 60, 3);

  // PNG rows are averaged as they are read; the sizes cover the fit and keep the point size.
  const std::string png = *encodePng(gradient(300, 200));
  const std::string jpeg = solidJpeg(640, 480, {10, 120, 240});
  struct Case {
    const char* what;
    const std::string& bytes;
    std::optional<PixelSize> fit;
    int width, height;
  };
  // The smaller of the two side ratios decides. For the PNG, 300 / 100 = 3 and 200 / 50 = 4 give
  // 3, and the partial last block makes 67 rows. For the JPEG at 20 x 20 the factor is 24: libjpeg
  // yields 80 x 60, then 60 / 20 = 3 yields 27 x 20.
  const Case cases[] = {
      {"png in full", png, std::nullopt, 300, 200},
      {"png a third", png, PixelSize{100, 50}, 100, 67},
      {"png larger than the fit asks", png, PixelSize{600, 600}, 300, 200},
      {"jpeg an eighth by libjpeg", jpeg, PixelSize{80, 60}, 80, 60},
      {"jpeg a quarter by libjpeg", jpeg, PixelSize{100, 80}, 160, 120},
      {"jpeg an eighth, then a third", jpeg, PixelSize{20, 20}, 27, 20},
      {"jpeg for a zero fit", jpeg, PixelSize{0, 0}, 640, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = decodeImage(c.bytes, 1, c.fit);
    ASSERT_TRUE(decoded && decoded->bitmap);
    EXPECT_EQ(decoded->bitmap->width, c.width);
    EXPECT_EQ(decoded->bitmap->height, c.height);
    EXPECT_EQ(decoded->bitmap->rgba.size(), static_cast<std::size_t>(c.width) * c.height * 4);
    EXPECT_EQ(decoded->size, (c.bytes == png ? Size{300, 200} : Size{640, 480}));
  }
  const auto blue = decodeJpeg(jpeg, PixelSize{100, 80});
  ASSERT_TRUE(blue);
  EXPECT_NEAR(blue->pixel(50, 40)[2], 240, 3);

  // Transparent pixels lend no colour to the average: red beside clear blue stays red, half clear.
  Bitmap half(2, 2);
  for (int y = 0; y < 2; ++y) {
    std::copy_n(std::array<std::uint8_t, 4>{255, 0, 0, 255}.data(), 4, half.pixel(0, y));
    std::copy_n(std::array<std::uint8_t, 4>{0, 0, 255, 0}.data(), 4, half.pixel(1, y));
  }
  // Factor 2 folds all four pixels into one. Alpha is (255 + 0 + 255 + 0) / 4 = 127.5, expected as
  // 128; an unweighted average would have made the red 128 as well.
  const auto averaged = decodePng(*encodePng(half), PixelSize{1, 1});
  ASSERT_TRUE(averaged);
  ASSERT_EQ(averaged->width, 1);
  EXPECT_EQ((std::array<int, 4>{averaged->rgba[0], averaged->rgba[1], averaged->rgba[2], averaged->rgba[3]}),
            (std::array<int, 4>{255, 0, 0, 128}));
}

// The factor is the whole-number part of the smaller side ratio, and at least 1: 101 / 50 gives 2,
// 99 / 50 gives 1, and 10 / 100 would give 0 but counts as 1. A fit with a zero side means no
// reduction.
TEST(ImageCodecTest, ReductionFactorsCoverTheFit) {
  const struct {
    long long width, height;
    std::optional<PixelSize> fit;
    int factor;
  } cases[] = {
      {8000, 5000, PixelSize{200, 200}, 25}, {8000, 5000, std::nullopt, 1},   {100, 100, PixelSize{200, 200}, 1},
      {101, 100, PixelSize{50, 50}, 2},      {99, 100, PixelSize{50, 50}, 1}, {8000, 10, PixelSize{100, 100}, 1},
      {8000, 5000, PixelSize{0, 10}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reductionFactor(c.width, c.height, c.fit), c.factor) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace wombat::ui

#include "wombat/platform/image/jpeg_recompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wombat/platform/image/jpeg_decoder_limits.h"
#include "wombat/platform/image/jpeg_test_support.h"

namespace wombat::image {
namespace {

// A grey JPEG of `width` x `height`, encoded with libjpeg.
std::string greyJpeg(unsigned width, unsigned height) {
  return encodeTestJpeg(width, height, 3, 0, [width](unsigned, unsigned char* row) {
    std::fill(row, row + static_cast<std::size_t>(width) * 3, static_cast<unsigned char>(128));
  });
}

// Rewrites the frame header's height and width, as a hostile file would declare them.
std::string declaring(std::string jpeg, unsigned width, unsigned height) {
  const auto sof = jpeg.find("\xff\xc0");
  EXPECT_NE(sof, std::string::npos);
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xff);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xff);
  return jpeg;
}

TEST(JpegRecompressionTest, ReencodesAPictureOfOrdinarySize) {
  const auto result = recompressJpeg(greyJpeg(64, 48), 0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->substr(0, 2), "\xff\xd8");
  EXPECT_FALSE(recompressJpeg("not a jpeg", 0));
  EXPECT_FALSE(recompressJpeg("", 0));
}

// A few hundred bytes declaring 12000 x 12000 once took seconds and hundreds of megabytes.
TEST(JpegRecompressionTest, RefusesAPictureDeclaringMorePixelsThanTheLimitBeforeDecodingIt) {
  const std::string small = greyJpeg(16, 16);
  EXPECT_LT(small.size(), 1000u);
  EXPECT_FALSE(recompressJpeg(declaring(small, 12000, 12000), 0));
  EXPECT_FALSE(recompressJpeg(declaring(small, 65535, 65535), 0));
  EXPECT_FALSE(recompressJpeg(declaring(small, 8000, 6001), 0));
}

// Each scan is a pass over the whole picture: a file of a few thousand empty scans declaring 36
// megapixels took many seconds.
TEST(JpegRecompressionTest, RefusesAPictureOfMoreScansThanTheLimit) {
  EXPECT_TRUE(recompressJpeg(jpegOfEmptyScans(500, 400, 20), 0));
  EXPECT_FALSE(recompressJpeg(jpegOfEmptyScans(500, 400, kMaxJpegScans + 1), 0));
}

}  // namespace
}  // namespace wombat::image

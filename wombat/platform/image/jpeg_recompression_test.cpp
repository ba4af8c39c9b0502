#include "wombat/platform/image/jpeg_recompression.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace wombat::image {
namespace {

// A grey JPEG of `width` x `height`, encoded with libjpeg.
std::string greyJpeg(unsigned width, unsigned height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(width * 3, 128);
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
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

}  // namespace
}  // namespace wombat::image

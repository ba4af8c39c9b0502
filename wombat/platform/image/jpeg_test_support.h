#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "wombat/platform/image/libjpeg.h"

namespace wombat::image {

/// Encodes a JPEG with libjpeg for tests, baseline unless `progressive`: `components` is 1 (grey)
/// or 3 (RGB), a `quality` of 0 keeps libjpeg's default, and `fillRow` writes each scan line's
/// samples.
inline std::string encodeTestJpeg(unsigned width, unsigned height, int components, int quality,
                                  const std::function<void(unsigned y, unsigned char* row)>& fillRow,
                                  bool progressive = false) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  if (quality > 0) jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
  while (info.next_scanline < info.image_height) {
    fillRow(info.next_scanline, row.data());
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

/// A progressive JPEG declaring `width` x `height` whose `scans` scans carry no data (the first
/// scan's header, repeated): what a hostile file of many empty scans looks like. libjpeg reads it
/// as a grey picture, each scan a pass over all of its blocks.
inline std::string jpegOfEmptyScans(unsigned width, unsigned height, int scans) {
  std::string small = encodeTestJpeg(
      16, 16, 3, 0, [](unsigned, unsigned char* row) { std::fill_n(row, 16 * 3, 128); }, true);

  const auto frame = small.find("\xff\xc2");
  const auto scan = small.find("\xff\xda");
  if (frame == std::string::npos || scan == std::string::npos) std::abort();
  small[frame + 5] = static_cast<char>(height >> 8);
  small[frame + 6] = static_cast<char>(height & 0xff);
  small[frame + 7] = static_cast<char>(width >> 8);
  small[frame + 8] = static_cast<char>(width & 0xff);
  const std::size_t headerLength =
      2 + ((static_cast<unsigned char>(small[scan + 2]) << 8) | static_cast<unsigned char>(small[scan + 3]));
  std::string bytes = small.substr(0, scan);
  for (int i = 0; i < scans; ++i) bytes += small.substr(scan, headerLength);
  return bytes + "\xff\xd9";
}

}  // namespace wombat::image

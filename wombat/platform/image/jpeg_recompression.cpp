/*
 * Shrinks a JPEG by decoding it to raw pixels and encoding those again at another quality. decode
 * fills a Picture, encode reads it, and recompressJpeg copies the compressed buffer into a string.
 * Both halves handle libjpeg's fatal errors by a jump back to their setjmp, where they destroy the
 * codec and return false. Only pixels and their colour space pass between the halves, so EXIF data
 * of the source is not carried over.
 */
#include "wombat/platform/image/jpeg_recompression.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "wombat/platform/image/jpeg_decoder_limits.h"
#include "wombat/platform/image/jpeg_errors.h"
#include "wombat/platform/image/libjpeg.h"

namespace wombat::image {

namespace {

// Rows lie top to bottom without padding, each width * components bytes long; encode recomputes
// the same stride from these fields.
struct Picture {
  std::vector<unsigned char> pixels;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  int components = 0;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
};

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool decode(std::string_view bytes, Picture& picture) {
  jpeg_decompress_struct info{};
  // refuseTruncated stays false, so a file that ends early is still decoded, with libjpeg filling
  // in the rest.
  JpegErrors errors{};
  info.err = errors.install();
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  // Must follow jpeg_create_decompress, which sets up the memory manager this writes to, and
  // precede the header read.
  limitJpegDecoder(info);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // The header's declared size is checked before any pixel is decoded: a few hundred bytes can
  // declare a picture that takes seconds and gigabytes to decode.
  if (static_cast<std::uint64_t>(info.image_width) * info.image_height > kMaxJpegPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    info.out_color_space = JCS_CMYK;
  }
  // The output dimensions and component count copied below are final only after this call.
  jpeg_start_decompress(&info);
  picture.width = info.output_width;
  picture.height = info.output_height;
  picture.components = info.output_components;
  picture.colorSpace = info.out_color_space;
  const std::size_t stride = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.components);
  // At the pixel limit this takes 144 MB for three components and 192 MB for CMYK's four.
  picture.pixels.resize(stride * picture.height);
  while (info.output_scanline < info.output_height) {
    // libjpeg advances output_scanline itself, so the row address follows its counter.
    JSAMPROW row = picture.pixels.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool encode(Picture& picture, int quality, unsigned char*& out, unsigned long& outSize) {
  jpeg_compress_struct info{};
  JpegErrors errors{};
  info.err = errors.install();
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // Because out comes in null, libjpeg allocates the buffer and grows it as needed; out and
  // outSize are final after jpeg_finish_compress.
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = picture.components;
  info.in_color_space = picture.colorSpace;
  // Needs in_color_space set first, and resets the quality, so jpeg_set_quality has to come after
  // it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality < 1 ? 1 : quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = picture.pixels.data() + stride * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::optional<std::string> recompressJpeg(std::string_view jpegBytes, int quality) {
  Picture picture;
  if (jpegBytes.empty() || !decode(jpegBytes, picture) || picture.width == 0 || picture.height == 0) {
    return std::nullopt;
  }
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool encoded = encode(picture, quality, out, outSize);
  // libjpeg's memory destination uses malloc, hence std::free; the returned string is built before
  // owned releases the buffer.
  std::unique_ptr<unsigned char, decltype(&std::free)> owned(out, &std::free);
  if (!encoded || !out) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), outSize);
}

}  // namespace wombat::image

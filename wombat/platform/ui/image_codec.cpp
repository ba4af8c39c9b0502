#include "wombat/platform/ui/image_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "wombat/platform/image/jpeg_decoder_limits.h"

namespace wombat::ui {
namespace {

bool acceptableSize(long long width, long long height) {
  return width > 0 && height > 0 && width * height <= kMaximumDecodedPixels;
}

// libjpeg reports fatal errors through a callback that must not return; jump back instead.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void onJpegFatalError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// libjpeg pads a file that ends early with grey and only warns; such a picture is refused at
// once, so a cut-off download never shows (or is cached) half grey, nor costs a full decode.
void onJpegMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) onJpegFatalError(info);
}

// Kept free of objects with destructors between setjmp and longjmp; `out` lives outside.
bool decodeJpegInto(std::string_view bytes, Bitmap& out) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onJpegFatalError;
  errors.base.emit_message = onJpegMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  image::limitJpegDecoder(info);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      !acceptableSize(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 255);
  const std::size_t stride = static_cast<std::size_t>(out.width) * 4;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgba.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (cmyk) {
    // Adobe writes CMYK inverted: each stored value is 255 minus the ink.
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
      unsigned k = out.rgba[i + 3];
      for (int c = 0; c < 3; ++c) out.rgba[i + c] = static_cast<std::uint8_t>(out.rgba[i + c] * k / 255);
      out.rgba[i + 3] = 255;
    }
  }
  return true;
}

bool hasPrefix(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<Bitmap> decodePng(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (!acceptableSize(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, bitmap.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return bitmap;
}

std::optional<Bitmap> decodeJpeg(std::string_view bytes) {
  Bitmap bitmap;
  if (!decodeJpegInto(bytes, bitmap)) return std::nullopt;
  return bitmap;
}

std::optional<Image> decodeImage(std::string_view bytes, double scale) {
  std::optional<Bitmap> bitmap;
  if (hasPrefix(bytes, "\x89PNG\r\n\x1a\n")) {
    bitmap = decodePng(bytes);
  } else if (hasPrefix(bytes, "\xff\xd8\xff")) {
    bitmap = decodeJpeg(bytes);
  }
  if (!bitmap) return std::nullopt;
  return Image::fromBitmap(std::make_shared<const Bitmap>(std::move(*bitmap)), scale);
}

std::optional<Image> readImageFile(const std::filesystem::path& path, double scale) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodeImage(bytes, scale);
}

std::optional<std::string> encodePng(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.rgba.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height) * 4) {
    return std::nullopt;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = static_cast<png_uint_32>(bitmap.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.rgba.data(), 0, nullptr)) return std::nullopt;
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, bitmap.rgba.data(), 0, nullptr)) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace wombat::ui

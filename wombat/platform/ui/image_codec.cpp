#include "wombat/platform/ui/image_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "wombat/platform/image/jpeg_decoder_limits.h"
#include "wombat/platform/image/jpeg_errors.h"
#include "wombat/platform/image/libjpeg.h"

namespace wombat::ui {
namespace {

bool acceptableSize(long long width, long long height) {
  return width > 0 && height > 0 && width * height <= kMaximumDecodedPixels;
}

/// A decoded picture and the size it has in full.
struct Decoded {
  Bitmap bitmap;
  long long fullWidth = 0;
  long long fullHeight = 0;
};

/// Where a JPEG's rows go while libjpeg writes them; lives outside the frame that may jump.
struct JpegSink {
  std::vector<std::uint8_t> row;
  std::optional<RowReducer> reducer;
  long long fullWidth = 0;
  long long fullHeight = 0;
};

// libjpeg's own scaling (M/8 in the DCT, far cheaper than decoding in full) to the smallest
// power-of-two reduction that still covers `fit`; the reducer does the rest.
void scaleJpegFor(jpeg_decompress_struct& info, std::optional<PixelSize> fit) {
  const int factor = reductionFactor(info.image_width, info.image_height, fit);
  info.scale_num = 8;
  info.scale_denom = 8;
  for (unsigned divisor : {8u, 4u, 2u}) {
    if (static_cast<unsigned>(factor) >= divisor) {
      info.scale_num = 1;
      info.scale_denom = divisor;
      break;
    }
  }
}

// Kept free of objects with destructors between setjmp and longjmp; what it fills lives outside.
bool decodeJpegInto(std::string_view bytes, std::optional<PixelSize> fit, JpegSink& sink) {
  jpeg_decompress_struct info{};
  image::JpegErrors errors{};
  errors.refuseTruncated = true;  // a cut-off download never shows (or is cached) half grey
  info.err = errors.install();
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  image::limitJpegDecoder(info);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !acceptableSize(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  scaleJpegFor(info, fit);
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  sink.fullWidth = info.image_width;
  sink.fullHeight = info.image_height;
  sink.row.assign(static_cast<std::size_t>(width) * 4, 255);
  sink.reducer.emplace(width, height, reductionFactor(width, height, fit));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = sink.row.data();
    jpeg_read_scanlines(&info, &row, 1);
    if (cmyk) {
      // Adobe writes CMYK inverted: each stored value is 255 minus the ink.
      for (std::size_t i = 0; i < sink.row.size(); i += 4) {
        const unsigned k = sink.row[i + 3];
        for (int c = 0; c < 3; ++c) sink.row[i + c] = static_cast<std::uint8_t>(sink.row[i + c] * k / 255);
        sink.row[i + 3] = 255;
      }
    }
    sink.reducer->addRow(sink.row.data());
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::optional<Decoded> decodeJpegScaled(std::string_view bytes, std::optional<PixelSize> fit) {
  JpegSink sink;
  if (!decodeJpegInto(bytes, fit, sink)) return std::nullopt;
  return Decoded{sink.reducer->finish(), sink.fullWidth, sink.fullHeight};
}

/// The bytes libpng reads, and how far it has read.
struct PngSource {
  std::string_view bytes;
  std::size_t offset = 0;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->bytes.size() - source->offset) png_error(png, "the file ends early");
  std::memcpy(out, source->bytes.data() + source->offset, count);
  source->offset += count;
}

[[noreturn]] void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

/// Where a PNG's rows go while libpng reads them; lives outside the frame that may jump.
struct PngSink {
  std::vector<std::uint8_t> row;
  std::optional<RowReducer> reducer;
  long long fullWidth = 0;
  long long fullHeight = 0;
  bool interlaced = false;
};

// Reads a non-interlaced PNG a row at a time into the reducer, after checking its declared size.
// An interlaced one (whose rows come in seven passes) is left to the caller: `interlaced` is
// set and nothing is decoded. Kept free of objects with destructors between setjmp and longjmp.
bool streamPngInto(std::string_view bytes, std::optional<PixelSize> fit, PngSink& sink) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  PngSource source{bytes, 0};
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, readPngBytes);
  png_read_info(png, info);
  sink.fullWidth = png_get_image_width(png, info);
  sink.fullHeight = png_get_image_height(png, info);
  if (!acceptableSize(sink.fullWidth, sink.fullHeight)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    sink.interlaced = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  const int width = static_cast<int>(sink.fullWidth);
  const int height = static_cast<int>(sink.fullHeight);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "unexpected row format");
  sink.row.assign(static_cast<std::size_t>(width) * 4, 0);
  sink.reducer.emplace(width, height, reductionFactor(width, height, fit));
  for (int y = 0; y < height; ++y) {
    png_read_row(png, sink.row.data(), nullptr);
    sink.reducer->addRow(sink.row.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

/// The whole picture through libpng's simplified reader (which also corrects gamma).
std::optional<Bitmap> decodePngWhole(std::string_view bytes) {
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

Bitmap reduced(const Bitmap& whole, int factor) {
  RowReducer reducer(whole.width, whole.height, factor);
  for (int y = 0; y < whole.height; ++y) reducer.addRow(whole.pixel(0, y));
  return reducer.finish();
}

std::optional<Decoded> decodePngScaled(std::string_view bytes, std::optional<PixelSize> fit) {
  const int factor = [&] {
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&header, bytes.data(), bytes.size())) return 0;
    const int found = reductionFactor(header.width, header.height, fit);
    png_image_free(&header);
    return found;
  }();
  if (factor == 0) return std::nullopt;
  if (factor > 1) {
    // Row by row, so that the full picture is never in memory.
    PngSink sink;
    if (!streamPngInto(bytes, fit, sink)) return std::nullopt;
    if (!sink.interlaced) return Decoded{sink.reducer->finish(), sink.fullWidth, sink.fullHeight};
  }
  auto whole = decodePngWhole(bytes);
  if (!whole) return std::nullopt;
  const long long fullWidth = whole->width;
  const long long fullHeight = whole->height;
  if (factor > 1) return Decoded{reduced(*whole, factor), fullWidth, fullHeight};
  return Decoded{std::move(*whole), fullWidth, fullHeight};
}

bool hasPrefix(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<Bitmap> decodePng(std::string_view bytes, std::optional<PixelSize> fit) {
  auto decoded = decodePngScaled(bytes, fit);
  if (!decoded) return std::nullopt;
  return std::move(decoded->bitmap);
}

std::optional<Bitmap> decodeJpeg(std::string_view bytes, std::optional<PixelSize> fit) {
  auto decoded = decodeJpegScaled(bytes, fit);
  if (!decoded) return std::nullopt;
  return std::move(decoded->bitmap);
}

std::optional<Image> decodeImage(std::string_view bytes, double scale, std::optional<PixelSize> fit) {
  std::optional<Decoded> decoded;
  if (hasPrefix(bytes, "\x89PNG\r\n\x1a\n")) {
    decoded = decodePngScaled(bytes, fit);
  } else if (hasPrefix(bytes, "\xff\xd8\xff")) {
    decoded = decodeJpegScaled(bytes, fit);
  }
  if (!decoded || decoded->fullWidth <= 0) return std::nullopt;
  // A picture decoded coarser than in full keeps its size in points: fewer pixels a point.
  const double coarseness = static_cast<double>(decoded->bitmap.width) / static_cast<double>(decoded->fullWidth);
  Image image = Image::fromBitmap(std::make_shared<const Bitmap>(std::move(decoded->bitmap)), scale * coarseness);
  image.size = Size{static_cast<double>(decoded->fullWidth) / scale, static_cast<double>(decoded->fullHeight) / scale};
  return image;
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

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/ui/image.h"

namespace wombat::ui {

/// The largest picture the decoders accept, in pixels; bigger ones are refused before any
/// memory is taken for them, so a hostile header cannot exhaust memory.
inline constexpr long long kMaximumDecodedPixels = 40'000'000;

/// Decodes PNG or JPEG bytes (told apart by their signature) into an image of `scale` pixels a
/// point; absent when the bytes are neither or are damaged.
std::optional<Image> decodeImage(std::string_view bytes, double scale = 1);
/// Decodes PNG bytes (any colour type, with transparency) into straight RGBA.
std::optional<Bitmap> decodePng(std::string_view bytes);
/// Decodes JPEG bytes (grey, RGB or CMYK) into opaque RGBA.
std::optional<Bitmap> decodeJpeg(std::string_view bytes);

/// Reads and decodes the image file at `path`; absent when it cannot be read or decoded.
std::optional<Image> readImageFile(const std::filesystem::path& path, double scale = 1);

/// Encodes a bitmap as an 8-bit RGBA PNG; absent for an empty or inconsistent bitmap.
std::optional<std::string> encodePng(const Bitmap& bitmap);

}  // namespace wombat::ui

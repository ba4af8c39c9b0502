#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/image_reduction.h"

namespace wombat::ui {

/// The largest picture the decoders accept, in pixels (as its header declares it, whatever size it
/// is decoded at); bigger ones are refused before any memory is taken for them, so a hostile
/// header cannot exhaust memory.
inline constexpr long long kMaximumDecodedPixels = 40'000'000;

/// Decodes PNG or JPEG bytes (told apart by their signature) into an image of `scale` pixels a
/// point; absent when the bytes are neither or are damaged. With `fit`, the picture is decoded
/// only as finely as it takes to cover that many pixels (JPEG's own scaling, then whole-block
/// averages of rows as they are read), so a large picture for a small view never exists in full;
/// the image keeps the point size of the full picture (its scale says how finely it was decoded).
std::optional<Image> decodeImage(std::string_view bytes, double scale = 1, std::optional<PixelSize> fit = {});
/// Decodes PNG bytes (any colour type, with transparency) into straight RGBA, reduced to cover `fit`.
std::optional<Bitmap> decodePng(std::string_view bytes, std::optional<PixelSize> fit = {});
/// Decodes JPEG bytes (grey, RGB or CMYK) into opaque RGBA, reduced to cover `fit`.
std::optional<Bitmap> decodeJpeg(std::string_view bytes, std::optional<PixelSize> fit = {});

/// Reads and decodes the image file at `path`; absent when it cannot be read or decoded.
std::optional<Image> readImageFile(const std::filesystem::path& path, double scale = 1);

/// Encodes a bitmap as an 8-bit RGBA PNG; absent for an empty or inconsistent bitmap.
std::optional<std::string> encodePng(const Bitmap& bitmap);

}  // namespace wombat::ui

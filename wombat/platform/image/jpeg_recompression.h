#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wombat::image {

/// The largest picture, in pixels, that re-encoding decodes (48 megapixels: a phone camera's
/// full size); larger ones are refused from their header alone.
inline constexpr std::uint64_t kMaxJpegPixels = 48'000'000;

/// Decodes `jpegBytes` and encodes the picture again as JPEG at `quality` (0 to 100; 0 is the
/// strongest compression). None when the bytes are not a decodable JPEG, or declare more than
/// `kMaxJpegPixels` pixels.
std::optional<std::string> recompressJpeg(std::string_view jpegBytes, int quality);

}  // namespace wombat::image

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wombat::image {

/// Decodes `jpegBytes` and encodes the picture again as JPEG at `quality` (0 to 100; 0 is the
/// strongest compression). None when the bytes are not a decodable JPEG.
std::optional<std::string> recompressJpeg(std::string_view jpegBytes, int quality);

}  // namespace wombat::image

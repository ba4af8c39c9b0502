// Feeds arbitrary bytes to JPEG re-encoding, as a file reply would: it must not crash, hang or
// run away with memory on a damaged or hostile picture.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wombat/platform/image/jpeg_recompression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)wombat::image::recompressJpeg(std::string_view(reinterpret_cast<const char*>(data), size), 0);
  return 0;
}

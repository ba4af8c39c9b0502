// Feeds arbitrary bytes to the image decoder that downloaded pictures (avatars, attachments) and
// bundle images go through (seed it with small PNG and JPEG files). It must not crash, hang or run
// away with memory; a decoded picture must be within the pixel limit and hold all its pixels, and
// a small one must write out as PNG and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "wombat/platform/ui/image_codec.h"

namespace {

void check(std::string_view bytes) {
  using namespace wombat::ui;
  const auto image = decodeImage(bytes, 2);
  if (!image) return;
  const Bitmap* bitmap = image->bitmap.get();
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 ||
      static_cast<long long>(bitmap->width) * bitmap->height > kMaximumDecodedPixels ||
      bitmap->rgba.size() != static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height) * 4) {
    std::fprintf(stderr, "decoded bitmap is inconsistent\n");
    std::abort();
  }
  // The round trip is for small pictures only: a large one is legal, but writing and reading it
  // again would spend the run's time on PNG's own compression.
  if (bitmap->rgba.size() > (std::size_t{1} << 20)) return;
  const auto png = encodePng(*bitmap);
  const auto again = png ? decodePng(*png) : std::nullopt;
  if (!again || again->width != bitmap->width || again->height != bitmap->height || again->rgba != bitmap->rgba) {
    std::fprintf(stderr, "decoded bitmap does not survive a PNG round trip\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

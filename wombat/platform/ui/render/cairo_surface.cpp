/*
 * Converts pictures between straight RGBA bytes and Cairo's premultiplied ARGB32 words, and caches
 * converted surfaces. Bitmaps are premultiplied on the way in; surfaces are copied out row by row
 * and then unpremultiplied in place through a look-up table. The cache is keyed by bitmap address,
 * checks that the bitmap there is still the same one, and evicts by last use within a memory
 * budget.
 */
#include "wombat/platform/ui/render/cairo_surface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace wombat::ui {
namespace {

// Straight values of every (alpha, premultiplied channel) pair, rounded as `(c * 255 + a / 2) / a`,
// so converting a picture costs a look-up a channel instead of a division.
const std::array<std::uint8_t, 256 * 256>& unpremultiplyTable() {
  static const auto table = [] {
    // Built on the heap to keep 64 KiB off the stack. Row 0 stays zero, as alpha 0 has no colour
    // to recover. For alpha 128 and channel 64 the entry is (16320 + 64) / 128 = 128.
    auto made = std::make_unique<std::array<std::uint8_t, 256 * 256>>();
    for (std::uint32_t a = 1; a < 256; ++a) {
      for (std::uint32_t c = 0; c < 256; ++c)
        (*made)[a * 256 + c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    }
    return made;
  }();
  return *table;
}

// Packs the channels so that the word lies in memory as the bytes r, g, b, a on either byte order.
std::uint32_t rgbaWord(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  if constexpr (std::endian::native == std::endian::little) return r | (g << 8) | (b << 16) | (a << 24);
  return (r << 24) | (g << 16) | (b << 8) | a;
}

}  // namespace

CairoSurfacePtr makeSurface(int width, int height) {
  // Sizes below 1 become 1, so an empty bitmap still gets a surface, one that stays transparent.
  return CairoSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1)));
}

CairoSurfacePtr surfaceFromBitmap(const Bitmap& bitmap) {
  auto surface = makeSurface(bitmap.width, bitmap.height);
  // Cairo requires a flush before its pixels are touched directly, and the mark-dirty call after
  // they are written.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // A surface without data, or a bitmap with fewer bytes than its size needs, gives back the
  // surface unfilled instead of reading past the buffer.
  if (!data || bitmap.rgba.size() < static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) return surface;
  for (int y = 0; y < bitmap.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint8_t* p = bitmap.pixel(0, y);
    for (int x = 0; x < bitmap.width; ++x, p += 4) {
      const std::uint32_t a = p[3];
      if (a == 255) {
        row[x] = (a << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        continue;
      }
      // (v + 128 + ((v + 128) >> 8)) >> 8 is v / 255 rounded, for v up to 255 * 255.
      auto premultiply = [a](std::uint32_t c) {
        // For channel 200 and alpha 128, v is 25728 and the result is (25728 + 100) >> 8 = 100.
        const std::uint32_t v = c * a + 128;
        return (v + (v >> 8)) >> 8;
      };
      row[x] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

void unpremultiplyInPlace(std::uint8_t* pixels, std::size_t count) {
  const auto& table = unpremultiplyTable();
  auto* words = reinterpret_cast<std::uint32_t*>(pixels);
  for (std::size_t i = 0; i < count; ++i) {
    // The whole pixel is read before its word is overwritten, which is what makes converting in
    // place work.
    const std::uint32_t pixel = words[i];
    const std::uint32_t a = pixel >> 24;
    const std::uint32_t r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    if (a == 255) {
      words[i] = rgbaWord(r, g, b, 255);
    } else if (a == 0) {
      words[i] = 0;
    } else {
      // Each alpha has 256 consecutive entries, so one row serves all three channels.
      const std::uint8_t* row = table.data() + a * 256;
      words[i] = rgbaWord(row[r], row[g], row[b], a);
    }
  }
}

Bitmap bitmapFromSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Bitmap bitmap(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (!data) return bitmap;
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * 4;
  for (int y = 0; y < bitmap.height; ++y) {
    // Copied by row because Cairo's stride may be wider than the pixels, while the bitmap's rows
    // are addressed by its own layout.
    std::memcpy(bitmap.pixel(0, y), data + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);
  }
  unpremultiplyInPlace(bitmap.rgba.data(), static_cast<std::size_t>(bitmap.width) * bitmap.height);
  return bitmap;
}

namespace {

// Converted images by bitmap, while their bitmaps live; the oldest go first past the budget.
class SurfaceCache {
 public:
  // Returns a surface the cache owns: a later call may evict it, so callers must not destroy it or
  // hold on to it. A hit is decided by the bitmap's identity, so pixels changed after the first
  // conversion go unnoticed.
  cairo_surface_t* surfaceFor(const std::shared_ptr<const Bitmap>& bitmap) {
    const std::uint64_t now = ++clock_;
    if (auto it = entries_.find(bitmap.get()); it != entries_.end()) {
      // The address may be a new bitmap's where a gone one was.
      if (!it->second.bitmap.expired() && it->second.bitmap.lock() == bitmap) {
        it->second.used = now;
        return it->second.surface.get();
      }
      // The stale entry's bytes are subtracted before it goes, keeping the total equal to the sum
      // over the entries.
      bytes_ -= it->second.bytes;
      entries_.erase(it);
    }
    const std::size_t size = bitmap->rgba.size();
    // The limit is 16 MiB, a quarter of the budget. Callers must handle the null and convert such
    // a picture themselves.
    if (size > kBudget / 4) return nullptr;  // a picture this big is not worth keeping
    if (bytes_ + size > kBudget) evict(size);
    auto& entry = entries_[bitmap.get()];
    entry = Entry{bitmap, surfaceFromBitmap(*bitmap), size, now};
    bytes_ += size;
    return entry.surface.get();
  }

 private:
  static constexpr std::size_t kBudget = 64u << 20;
  struct Entry {
    std::weak_ptr<const Bitmap> bitmap;
    CairoSurfacePtr surface;
    std::size_t bytes = 0;
    std::uint64_t used = 0;
  };

  // Drops entries of destroyed bitmaps first, as they can never be hit again, and only then live
  // ones, least recently used first. The scan for the oldest is linear, but runs only when the
  // budget is exceeded.
  void evict(std::size_t needed) {
    std::erase_if(entries_, [&](const auto& item) {
      if (!item.second.bitmap.expired()) return false;
      bytes_ -= item.second.bytes;
      return true;
    });
    while (bytes_ + needed > kBudget && !entries_.empty()) {
      auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                     [](const auto& l, const auto& r) { return l.second.used < r.second.used; });
      bytes_ -= oldest->second.bytes;
      entries_.erase(oldest);
    }
  }

  std::unordered_map<const Bitmap*, Entry> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
};

}  // namespace

cairo_surface_t* cachedSurface(const std::shared_ptr<const Bitmap>& bitmap) {
  // One cache for the process, without a lock.
  static SurfaceCache cache;
  return cache.surfaceFor(bitmap);
}

}  // namespace wombat::ui

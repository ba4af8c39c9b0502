#include "wombat/platform/ui/render/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "wombat/platform/ui/render/cairo_surface.h"
#include "wombat/platform/ui/render/frame_cache.h"

namespace wombat::ui {
namespace {

// One pass of a running-sum box blur of `radius` pixels over rows (or columns) of an A8 plane.
void boxBlur(std::vector<std::uint8_t>& plane, int width, int height, int stride, int radius, bool horizontal) {
  if (radius <= 0) return;
  const int lines = horizontal ? height : width;
  const int length = horizontal ? width : height;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> std::uint8_t& {
      return horizontal ? plane[static_cast<std::size_t>(l) * stride + i]
                        : plane[static_cast<std::size_t>(i) * stride + l];
    };
    for (int i = 0; i < length; ++i) line[i] = at(i);
    int sum = 0;
    const int window = 2 * radius + 1;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
    for (int i = 0; i < length; ++i) {
      at(i) = static_cast<std::uint8_t>(sum / window);
      const int leaving = i - radius, entering = i + radius + 1;
      if (leaving >= 0) sum -= line[leaving];
      if (entering < length) sum += line[entering];
    }
  }
}

// What decides a blurred mask's pixels: the path as given, its placement in device space relative to
// the mask's corner, the mask's size and the blur. Equal keys give equal masks, so the bubbles of a
// list share one blur.
std::string maskKey(const cairo_path_t& path, const cairo_matrix_t& matrix, int width, int height, int blur) {
  std::string key;
  key.reserve(64 + static_cast<std::size_t>(path.num_data) * 16);
  for (double v : {matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0}) appendKeyBytes(key, v);
  for (int v : {width, height, blur}) appendKeyBytes(key, v);
  for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
    const cairo_path_data_t& header = path.data[i];
    appendKeyBytes(key, static_cast<int>(header.header.type));
    for (int j = 1; j < header.header.length; ++j) {
      appendKeyBytes(key, path.data[i + j].point.x);
      appendKeyBytes(key, path.data[i + j].point.y);
    }
  }
  return key;
}

// Blurred masks by key, within a budget of memory (dropped all at once past it: the masks of one
// screen come back on its next drawing).
class MaskCache {
 public:
  cairo_surface_t* find(const std::string& key) {
    auto it = masks_.find(key);
    return it == masks_.end() ? nullptr : it->second.get();
  }
  void keep(std::string key, CairoSurfacePtr mask, std::size_t bytes) {
    if (bytes_ + bytes > kBudget) {
      masks_.clear();
      bytes_ = 0;
    }
    bytes_ += bytes;
    masks_.emplace(std::move(key), std::move(mask));
  }

 private:
  static constexpr std::size_t kBudget = 16u << 20;
  std::unordered_map<std::string, CairoSurfacePtr> masks_;
  std::size_t bytes_ = 0;
};

MaskCache& maskCache() {
  static MaskCache cache;
  return cache;
}

CairoSurfacePtr blurredMask(const cairo_path_t* path, const cairo_matrix_t& matrix, int width, int height, int blur) {
  CairoSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  {
    CairoContextPtr mc(cairo_create(mask.get()));
    cairo_set_matrix(mc.get(), &matrix);
    cairo_append_path(mc.get(), path);
    cairo_set_source_rgba(mc.get(), 0, 0, 0, 1);
    cairo_fill(mc.get());
  }
  cairo_surface_flush(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  unsigned char* data = cairo_image_surface_get_data(mask.get());
  std::vector<std::uint8_t> plane(data, data + static_cast<std::size_t>(stride) * height);
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(plane, width, height, stride, blur, true);
    boxBlur(plane, width, height, stride, blur, false);
  }
  std::copy(plane.begin(), plane.end(), data);
  cairo_surface_mark_dirty(mask.get());
  return mask;
}

}  // namespace

void paintShadow(cairo_t* cr, Color color, double opacity, Size offset, double radius) {
  if (opacity <= 0 || color.a <= 0) {
    cairo_new_path(cr);
    return;
  }
  // Work in device space: find the moved path's device extents, padded by the blur. The path is
  // taken in the caller's space and appended in the moved one, which shifts it by the offset.
  double x0, y0, x1, y1;
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, offset.width, offset.height);
  cairo_append_path(cr, path);
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  cairo_new_path(cr);
  double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  x0 = y0 = 1e300;
  x1 = y1 = -1e300;
  for (auto& corner : corners) {
    cairo_user_to_device(cr, &corner[0], &corner[1]);
    x0 = std::min(x0, corner[0]);
    y0 = std::min(y0, corner[1]);
    x1 = std::max(x1, corner[0]);
    y1 = std::max(y1, corner[1]);
  }
  double dx = radius, dy = 0;
  cairo_user_to_device_distance(cr, &dx, &dy);
  const int blur = static_cast<int>(std::ceil(std::hypot(dx, dy) / 2));
  const int left = static_cast<int>(std::floor(std::min(x0, x1))) - 3 * blur;
  const int top = static_cast<int>(std::floor(std::min(y0, y1))) - 3 * blur;
  const int width = static_cast<int>(std::ceil(std::max(x0, x1))) + 3 * blur - left;
  const int height = static_cast<int>(std::ceil(std::max(y0, y1))) + 3 * blur - top;
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > 64'000'000) {
    cairo_path_destroy(path);
    cairo_restore(cr);
    return;
  }

  // The mask is drawn with the context's transform moved to its own corner.
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  matrix.x0 -= left;
  matrix.y0 -= top;
  std::string key = maskKey(*path, matrix, width, height, blur);
  cairo_surface_t* mask = maskCache().find(key);
  if (!mask) {
    CairoSurfacePtr made = blurredMask(path, matrix, width, height, blur);
    mask = made.get();
    maskCache().keep(std::move(key), std::move(made), static_cast<std::size_t>(width) * height);
  }
  cairo_path_destroy(path);

  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * std::clamp(opacity, 0.0, 1.0));
  cairo_mask_surface(cr, mask, left, top);
  cairo_restore(cr);
}

}  // namespace wombat::ui

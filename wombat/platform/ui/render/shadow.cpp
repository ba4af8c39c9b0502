#include "wombat/platform/ui/render/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "wombat/platform/ui/render/cairo_surface.h"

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
      return horizontal ? plane[static_cast<std::size_t>(l) * stride + i] : plane[static_cast<std::size_t>(i) * stride + l];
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

  CairoSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  {
    CairoContextPtr mc(cairo_create(mask.get()));
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    matrix.x0 -= left;
    matrix.y0 -= top;
    cairo_set_matrix(mc.get(), &matrix);
    cairo_append_path(mc.get(), path);
    cairo_set_source_rgba(mc.get(), 0, 0, 0, 1);
    cairo_fill(mc.get());
  }
  cairo_path_destroy(path);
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

  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * std::clamp(opacity, 0.0, 1.0));
  cairo_mask_surface(cr, mask.get(), left, top);
  cairo_restore(cr);
}

}  // namespace wombat::ui

/*
 * Draws a layer tree with cairo, either into a new picture or into a caller's context. `Painter`
 * recurses from the root: `drawWithOpacity` wraps `drawContent`, which paints a layer and calls
 * `drawSublayers`, and that places the sublayers it keeps and starts again for them. `renderRoot`
 * lets cairo paint into the bitmap's own bytes and then converts them to unpremultiplied ones. The
 * last bitmap stays in an unguarded static so that its storage can serve the next picture, which
 * ties these calls to one thread.
 */
#include "wombat/platform/ui/render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "wombat/platform/ui/image_codec.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/layer.h"
#include "wombat/platform/ui/layer_extent.h"
#include "wombat/platform/ui/render/cairo_path.h"
#include "wombat/platform/ui/render/cairo_surface.h"
#include "wombat/platform/ui/render/shadow.h"
#include "wombat/platform/ui/render/text_drawing.h"
#include "wombat/platform/ui/render/view_content.h"
#include "wombat/platform/ui/shape_layer.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {
namespace {

void setSource(cairo_t* cr, const Color& color, double alpha = 1) {
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * alpha);
}

void applyTransform(cairo_t* cr, const Transform3D& transform) {
  if (transform.isIdentity()) return;
  const AffineTransform t = transform.affine();
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr, &matrix);
}

cairo_line_cap_t cairoCap(LineCap cap) {
  switch (cap) {
    case LineCap::round:
      return CAIRO_LINE_CAP_ROUND;
    case LineCap::square:
      return CAIRO_LINE_CAP_SQUARE;
    default:
      return CAIRO_LINE_CAP_BUTT;
  }
}

cairo_line_join_t cairoJoin(LineJoin join) {
  switch (join) {
    case LineJoin::round:
      return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel:
      return CAIRO_LINE_JOIN_BEVEL;
    default:
      return CAIRO_LINE_JOIN_MITER;
  }
}

void drawShape(cairo_t* cr, const ShapeLayer& shape) {
  if (!shape.path() || shape.path()->isEmpty()) return;
  cairo_new_path(cr);
  appendPath(cr, *shape.path());
  if (shape.fillColor()) {
    setSource(cr, *shape.fillColor());
    cairo_fill_preserve(cr);
  }
  if (shape.strokeColor() && shape.lineWidth() > 0 && shape.strokeEnd() > shape.strokeStart()) {
    setSource(cr, *shape.strokeColor());
    cairo_set_line_width(cr, shape.lineWidth());
    cairo_set_line_cap(cr, cairoCap(shape.lineCap()));
    cairo_set_line_join(cr, cairoJoin(shape.lineJoin()));
    cairo_stroke_preserve(cr);
  }
  // The fill and stroke above keep the path, and cairo_restore does not drop it either, so it is
  // cleared here or the next fill would include it.
  cairo_new_path(cr);
}

// The shape that casts the layer's shadow: its shadow path, else its rounded bounds when it
// paints anything there.
bool appendShadowShape(cairo_t* cr, const Layer& layer) {
  if (layer.shadowPath()) {
    appendPath(cr, *layer.shadowPath());
    return true;
  }
  const bool paints =
      (layer.backgroundColor() && layer.backgroundColor()->a > 0) || layer.contents() || layer.borderWidth() > 0;
  if (!paints) {
    if (layer.isShapeLayer()) {
      const auto& shape = static_cast<const ShapeLayer&>(layer);
      if (shape.path()) {
        appendPath(cr, *shape.path());
        return true;
      }
    }
    return false;
  }
  appendRoundedRect(cr, layer.bounds(), layer.cornerRadius());
  return true;
}

// Walks one layer tree on a borrowed context. Where a layer has an entry in `presentations_`, the
// animated position, bounds, transform and opacity take the place of the model's when it is placed
// and faded. The options are borrowed too and must outlive the painter.
class Painter {
 public:
  Painter(cairo_t* cr, const RenderOptions& options)
      : cr_(cr), pictureOf_(options.pictureOf), presentations_(options.presentations) {}

  // Draws `layer` in its own coordinates: its bounds' origin is where the caller has put it. Its own
  // painting is left out when `ownVisible` is false (it lies outside the clip); its sublayers are
  // each checked against the clip.
  void drawContent(const Layer& layer, bool ownVisible = true) {
    const LayerPresentation* shown = presented(layer);
    const Rect bounds = shown ? shown->bounds : layer.bounds();
    const double radius = layer.cornerRadius();

    // A masking layer outside the clip never gets here, since `drawSublayers` skips it, so the
    // sublayers need no clipping to these bounds.
    if (!ownVisible) {
      cairo_save(cr_);
      drawSublayers(layer);
      cairo_restore(cr_);
      return;
    }

    // Painted before the bounds clip below is set, which would cut away the part of the shadow
    // outside the layer.
    if (layer.shadowOpacity() > 0) {
      cairo_new_path(cr_);
      if (appendShadowShape(cr_, layer)) {
        paintShadow(cr_, layer.shadowColor(), layer.shadowOpacity(), layer.shadowOffset(), layer.shadowRadius());
      }
    }

    cairo_save(cr_);
    if (layer.masksToBounds()) {
      appendRoundedRect(cr_, bounds, radius);
      cairo_clip(cr_);
    }
    if (const auto& background = layer.backgroundColor(); background && background->a > 0) {
      appendRoundedRect(cr_, bounds, radius);
      setSource(cr_, *background);
      cairo_fill(cr_);
    }
    if (layer.contents()) drawImage(cr_, *layer.contents(), bounds, std::nullopt);
    if (layer.isShapeLayer()) drawShape(cr_, static_cast<const ShapeLayer&>(layer));
    if (auto view = layer.owningView()) {
      drawViewContent(cr_, *view);
      if (pictureOf_) {
        if (auto picture = pictureOf_(*view)) drawImage(cr_, *picture, bounds, std::nullopt);
      }
    }
    drawSublayers(layer);
    cairo_restore(cr_);

    // The restore has lifted the bounds clip, and the border goes over the sublayers. Moving the
    // path in by half the width keeps the stroke inside the bounds: width 2 on a 20-point box runs
    // along 1 and 19 and covers 0 to 2 and 18 to 20, and radius 10 becomes 9. The source and line
    // width set here are undone by the restore in `drawSublayer` or `drawInto`.
    if (layer.borderWidth() > 0 && layer.borderColor().a > 0) {
      const double inset = layer.borderWidth() / 2;
      appendRoundedRect(cr_, bounds.insetBy(inset, inset), std::max(0.0, radius - inset));
      setSource(cr_, layer.borderColor());
      cairo_set_line_width(cr_, layer.borderWidth());
      cairo_stroke(cr_);
    }
  }

  // Draws the sublayers that can reach the clip (all of it when the display redraws only a damaged
  // area): a sublayer outside it is skipped with its subtree when it clips that subtree or has none.
  void drawSublayers(const Layer& layer) {
    if (layer.sublayers().empty()) return;
    double x0, y0, x1, y1;
    // The extents are in this layer's coordinates, the space the sublayers' extents are mapped to.
    // One reading serves the loop because `drawSublayer` restores matrix and clip.
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    for (const auto& sublayer : layer.sublayers()) {
      // The opacity is the animated one if there is any, so a layer still fading out towards a
      // model value of 0 is drawn.
      if (sublayer->isHidden() || opacityOf(*sublayer) <= 0.0) continue;
      const Rect extent = transformToSuperlayer(*sublayer).apply(paintedExtent(*sublayer));
      // An animated layer is not where its model says: the display's clip covers its way.
      const bool visible =
          presented(*sublayer) || (extent.x <= x1 && extent.maxX() >= x0 && extent.y <= y1 && extent.maxY() >= y0);
      if (!visible && (sublayer->masksToBounds() || sublayer->sublayers().empty())) continue;
      drawSublayer(*sublayer, visible);
    }
  }

  // Draws `layer` with its opacity, placed in its superlayer's coordinates.
  void drawSublayer(const Layer& layer, bool ownVisible) {
    cairo_save(cr_);
    const LayerPresentation* shown = presented(layer);
    const Point position = shown ? shown->position : layer.position();
    const Rect bounds = shown ? shown->bounds : layer.bounds();
    // The position is where the centre of the bounds lands, so a transform turns about the centre.
    // With position (30, 2) and bounds of 20 × 4 the corner lands at (20, 0); a quarter turn makes
    // the layer span x 28 to 32 and y -8 to 12. Taking off the bounds' origin is what scrolls: an
    // origin of y 40 moves the content up by 40.
    cairo_translate(cr_, position.x, position.y);
    applyTransform(cr_, shown ? shown->transform : layer.transform());
    cairo_translate(cr_, -bounds.width / 2 - bounds.x, -bounds.height / 2 - bounds.y);
    drawWithOpacity(layer, ownVisible);
    cairo_restore(cr_);
  }

  void drawWithOpacity(const Layer& layer, bool ownVisible = true) {
    const double opacity = opacityOf(layer);
    if (opacity >= 1) {
      drawContent(layer, ownVisible);
      return;
    }
    // The subtree is drawn at full strength into a group and faded once; fading its layers one by
    // one would let a parent show through its child. A root with opacity 0 comes here too and
    // leaves nothing.
    cairo_push_group(cr_);
    drawContent(layer, ownVisible);
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, std::max(0.0, opacity));
  }

 private:
  // Null means that the model's values apply. The pointer leads into the caller's map, which must
  // not change during drawing.
  const LayerPresentation* presented(const Layer& layer) const {
    if (!presentations_ || presentations_->empty()) return nullptr;
    auto it = presentations_->find(&layer);
    return it == presentations_->end() ? nullptr : &it->second;
  }
  double opacityOf(const Layer& layer) const {
    const LayerPresentation* shown = presented(layer);
    return shown ? shown->opacity : layer.opacity();
  }

  cairo_t* cr_;
  const std::function<std::optional<Image>(const View&)>& pictureOf_;
  const LayerPresentations* presentations_;
};

// The pixels of the last picture, reused for the next one once its caller has let it go, so that
// pictures drawn one after another do not each fault in fresh pages.
std::shared_ptr<Bitmap>& lastPicture() {
  static std::shared_ptr<Bitmap> last;
  return last;
}

// Storage for a picture of `bytes`; `clean` says whether it is known to be all zero.
std::vector<std::uint8_t> pictureStorage(std::size_t bytes, bool& clean) {
  auto& last = lastPicture();
  // A count of 1 means that no picture handed out still uses these bytes. Capacity decides, not
  // size: the 1024 bytes of a 16 × 16 picture also serve an 8 × 8 one, and the resize then neither
  // reallocates nor clears what it keeps.
  if (last && last.use_count() == 1 && last->rgba.capacity() >= bytes) {
    std::vector<std::uint8_t> storage = std::move(last->rgba);
    last.reset();
    storage.resize(bytes);
    clean = false;
    return storage;
  }
  last.reset();
  clean = true;
  return std::vector<std::uint8_t>(bytes);
}

// Whether drawing sets every pixel without blending with what the buffer held before.
bool paintsEveryPixel(const Layer& layer, const RenderOptions& options, double scale) {
  if (options.background) return options.background->a >= 1;
  const Rect bounds = layer.bounds();
  // A fractional edge covers its last pixels partly and blends with the old bytes: a width of 10.5
  // does so at scale 1, while at scale 2 it makes 21 whole pixels.
  const bool whole = std::floor(bounds.width * scale) == bounds.width * scale &&
                     std::floor(bounds.height * scale) == bounds.height * scale;
  return whole && layer.backgroundColor() && layer.backgroundColor()->a >= 1 && layer.opacity() >= 1 &&
         layer.cornerRadius() <= 0 && layer.shadowOpacity() <= 0;
}

Image renderRoot(const Layer& layer, const RenderOptions& options) {
  const double scale = options.scale > 0 ? options.scale : 1;
  const Rect bounds = layer.bounds();
  // Rounds up so that a partial pixel is kept, 10.5 becoming 11, while rounding noise below 1e-9
  // adds none. An empty layer still gets one pixel.
  const int width = std::max(1, static_cast<int>(std::ceil(bounds.width * scale - 1e-9)));
  const int height = std::max(1, static_cast<int>(std::ceil(bounds.height * scale - 1e-9)));
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Cairo draws straight into the picture's own bytes, which are then converted where they lie.
  auto bitmap = std::make_shared<Bitmap>();
  bool clean = false;
  bitmap->rgba = pictureStorage(pixels * 4, clean);
  bitmap->width = width;
  bitmap->height = height;
  if (!clean && !paintsEveryPixel(layer, options, scale)) std::fill(bitmap->rgba.begin(), bitmap->rgba.end(), 0);
  {
    CairoSurfacePtr surface(
        cairo_image_surface_create_for_data(bitmap->rgba.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4));
    CairoContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    if (options.background) {
      setSource(cr.get(), *options.background);
      // SOURCE stores the background as it is, alpha included, instead of blending it; the layers
      // need OVER again.
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr.get());
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    }
    cairo_translate(cr.get(), -bounds.x, -bounds.y);
    Painter(cr.get(), options).drawWithOpacity(layer);
    // The context lets go of the surface, and finishing the surface ends cairo's access, before
    // the bytes are rewritten below.
    cr.reset();
    cairo_surface_finish(surface.get());
  }
  unpremultiplyInPlace(bitmap->rgba.data(), pixels);
  // The static is a second owner: while the caller holds the image the count stays above 1, and
  // the next call allocates afresh.
  lastPicture() = bitmap;
  return Image::fromBitmap(std::move(bitmap), scale);
}

}  // namespace

Image render(const View& view, const RenderOptions& options) { return renderRoot(*view.layer(), options); }

Image render(const Layer& layer, const RenderOptions& options) { return renderRoot(layer, options); }

void drawInto(cairo_t* cr, const View& view, const RenderOptions& options) {
  const Rect bounds = view.layer()->bounds();
  cairo_save(cr);
  cairo_translate(cr, -bounds.x, -bounds.y);
  Painter(cr, options).drawWithOpacity(*view.layer());
  cairo_restore(cr);
}

bool writePng(const Image& image, const std::filesystem::path& path) {
  if (!image.bitmap) return false;
  // Encoding comes before the file is opened, so a failure here leaves an existing file as it was.
  auto bytes = encodePng(*image.bitmap);
  if (!bytes) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  return static_cast<bool>(out);
}

}  // namespace wombat::ui

#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "wombat/platform/ui/animation_presentation.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/image.h"

typedef struct _cairo cairo_t;

namespace wombat::ui {

class View;
class Layer;

/// How a tree is drawn into a picture.
struct RenderOptions {
  /// Pixels a point in the picture.
  double scale = 1;
  /// Painted under everything; none leaves the picture transparent where nothing is drawn.
  std::optional<Color> background;
  /// Pictures of what views show that the renderer cannot draw itself (a web view's page): a
  /// picture given for a view is drawn stretched over the view's bounds, above its background and
  /// below its subviews. None, or no picture for a view, draws the view as it is. (Initialised so
  /// that `RenderOptions{scale, background}` stays complete.)
  std::function<std::optional<Image>(const View&)> pictureOf = {};
  /// Layers drawn where and as opaque as running animations show them now (a display's frame in
  /// the middle of an animation), instead of their model's end values. None draws the model.
  const LayerPresentations* presentations = nullptr;
};

/// Draws `view` (a window too) and its subtree as they stand into a picture of the view's bounds:
/// backgrounds, rounded corners and clipping, borders, shadows, shape layers, layer contents,
/// images (tinted when templates), labels and text views through Pango, blur views as a
/// translucent fill, the pictures `options.pictureOf` gives, opacity and transforms. The root's own
/// position, transform and hidden flag are ignored so that a window can be drawn before it is
/// shown. Main thread only.
Image render(const View& view, const RenderOptions& options = {});
/// Draws a free-standing layer tree the same way, into a picture of the layer's bounds.
Image render(const Layer& layer, const RenderOptions& options = {});

/// Draws `view` and its subtree as `render` does, but into the caller's cairo context (a window's
/// drawing context, a kept buffer): in the view's bounds coordinates, under whatever scale, clip and
/// translation the caller has set. `options.scale` and `options.background` are not applied here.
void drawInto(cairo_t* cr, const View& view, const RenderOptions& options = {});

/// Writes the image's bitmap as a PNG file; false when it has none or the file cannot be written.
bool writePng(const Image& image, const std::filesystem::path& path);

}  // namespace wombat::ui

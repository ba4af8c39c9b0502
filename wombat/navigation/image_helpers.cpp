/*
 * Thin wrappers over the ui layer: tinting passes straight through, while a library lookup adds
 * the main screen's scale.
 */
#include "wombat/navigation/image_helpers.h"

#include "wombat/platform/ui/bundle_image.h"
#include "wombat/platform/ui/screen.h"

namespace wombat {

ui::Image setTint(const ui::Image& image, ui::Color color) { return ui::tinted(image, color); }

std::optional<ui::Image> libraryImageNamed(const std::string& name) {
  return ui::libraryImage(name, ui::Screen::main().scale());
}

}  // namespace wombat

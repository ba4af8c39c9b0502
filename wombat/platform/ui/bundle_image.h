#pragma once

#include <optional>
#include <string>

#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/ui/image.h"

namespace wombat::ui {

/// The image `name` of `bundle`, decoded, at the scale its file is drawn for. Of the variants
/// "name.png", "name@2x.png" and "name@3x.png" (or .jpg/.jpeg) the one for `screenScale` wins,
/// else the next larger, else the largest there is. A name with an extension is taken as the file
/// name, its scale read from an "@Nx" ending. Absent when no variant exists or none decodes.
std::optional<Image> imageNamed(const std::string& name, const bundle::Bundle& bundle, double screenScale = 2);

/// The image `name` of the library's own bundle; absent without that bundle or image.
std::optional<Image> libraryImage(const std::string& name, double screenScale = 2);

}  // namespace wombat::ui

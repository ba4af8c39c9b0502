#include "wombat/platform/ui/bundle_image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "wombat/platform/ui/image_codec.h"

namespace wombat::ui {
namespace {

// "icon@3x" -> 3; 1 when the stem names no scale.
double scaleOfStem(const std::string& stem) {
  for (int scale : {2, 3}) {
    // Appended rather than "@" + text: GCC 12 misreports an overlap when it inlines copying a one-character
    // literal into a string (GCC bug 105329).
    const std::string suffix = std::string("@").append(std::to_string(scale)).append("x");
    if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return scale;
    }
  }
  return 1;
}

// The scales to try for a screen of `screenScale`: its own, the larger ones, then the smaller
// ones from the nearest down, so a picture is scaled down rather than up where possible.
std::vector<int> scaleOrder(double screenScale) {
  const int wanted = std::clamp(static_cast<int>(std::lround(screenScale)), 1, 3);
  std::vector<int> order;
  for (int s = wanted; s <= 3; ++s) order.push_back(s);
  for (int s = wanted - 1; s >= 1; --s) order.push_back(s);
  return order;
}

std::optional<Image> named(std::optional<Image> image, const std::string& name) {
  if (image) image->name = name;
  return image;
}

}  // namespace

std::optional<Image> imageNamed(const std::string& name, const bundle::Bundle& bundle, double screenScale) {
  if (name.empty()) return std::nullopt;
  if (std::filesystem::path(name).has_extension()) {
    auto path = bundle.pathForResource(name);
    if (!path) return std::nullopt;
    return named(readImageFile(*path, scaleOfStem(std::filesystem::path(name).stem().string())), name);
  }
  for (int scale : scaleOrder(screenScale)) {
    const std::string stem = scale == 1 ? name : name + "@" + std::to_string(scale) + "x";
    for (const char* extension : {"png", "jpg", "jpeg"}) {
      if (auto path = bundle.pathForResource(stem, extension)) {
        if (auto image = readImageFile(*path, scale)) return named(std::move(image), name);
      }
    }
  }
  return std::nullopt;
}

std::optional<Image> libraryImage(const std::string& name, double screenScale) {
  auto library = bundle::libraryBundle();
  if (!library) return std::nullopt;
  return imageNamed(name, *library, screenScale);
}

}  // namespace wombat::ui

#pragma once

// Reading a rendered picture's pixels in tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "wombat/platform/ui/image.h"

namespace wombat::ui::uitest {

/// A pixel's channels (straight, 0 to 255).
struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

inline Rgba pixelAt(const Image& image, int x, int y) {
  const std::uint8_t* p = image.bitmap->pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

/// Whether the colour at (x, y) is within `tolerance` of `expected` in each of red, green and blue.
inline ::testing::AssertionResult pixelNear(const Image& image, int x, int y, Rgba expected, int tolerance) {
  const Rgba got = pixelAt(image, x, y);
  if (std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
      std::abs(got.b - expected.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") got " << got.r << "," << got.g << "," << got.b
                                       << " expected " << expected.r << "," << expected.g << "," << expected.b;
}

}  // namespace wombat::ui::uitest

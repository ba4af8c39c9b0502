#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "wombat/platform/ui/image.h"

namespace wombat::ui {

/// A size in pixels that a decoded picture has to cover.
struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

/// The largest whole factor by which a `width` x `height` picture can shrink and still cover
/// `fit` in both directions; 1 without a fit (or an empty one).
int reductionFactor(long long width, long long height, std::optional<PixelSize> fit);

/// Shrinks a picture by a whole factor while its rows arrive one at a time, top to bottom, so
/// that only one row of the full picture is ever in memory: each pixel of the result is the
/// average of a factor x factor block (weighted by alpha, so transparent pixels lend no colour).
class RowReducer {
 public:
  RowReducer(int width, int height, int factor);
  /// Takes the next row: `width` straight RGBA pixels.
  void addRow(const std::uint8_t* rgba);
  /// The reduced picture, once every row has been added.
  Bitmap finish();

 private:
  void flush();

  int width_;
  int factor_;
  int rowsInBlock_ = 0;
  int outRow_ = 0;
  Bitmap out_;
  // Per pixel of the current output row: colour times alpha (three), alpha, count.
  std::vector<std::uint64_t> sums_;
};

}  // namespace wombat::ui

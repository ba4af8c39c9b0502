/*
 * Picks the whole factor by which a picture shrinks, then shrinks it as rows arrive. Rows are
 * added into one line of running sums; when a block of rows is full, the sums are divided into one
 * output row and cleared for the next. A final partial block is written only by finish(), so the
 * result is complete only after that call.
 */
#include "wombat/platform/ui/image_reduction.h"

#include <algorithm>
#include <cstring>

namespace wombat::ui {
namespace {

constexpr int kSums = 5;

long long ceilDiv(long long a, long long b) { return (a + b - 1) / b; }

}  // namespace

// A 4000 x 3000 picture with a 1000 x 1000 fit starts at min(4, 3) = 3 and comes out as 1334 x
// 1000.
int reductionFactor(long long width, long long height, std::optional<PixelSize> fit) {
  if (!fit || fit->width <= 0 || fit->height <= 0 || width <= 0 || height <= 0) return 1;
  // The smaller of the two side ratios, searched down from there: ceil keeps it covering.
  long long factor = std::max(1LL, std::min(width / fit->width, height / fit->height));
  while (factor > 1 && (ceilDiv(width, factor) < fit->width || ceilDiv(height, factor) < fit->height)) --factor;
  return static_cast<int>(factor);
}

RowReducer::RowReducer(int width, int height, int factor)
    : width_(width),
      factor_(std::max(1, factor)),
      out_(static_cast<int>(ceilDiv(width, factor_)), static_cast<int>(ceilDiv(height, factor_))) {
  if (factor_ > 1) sums_.assign(static_cast<std::size_t>(out_.width) * kSums, 0);
}

void RowReducer::addRow(const std::uint8_t* rgba) {
  if (outRow_ >= out_.height) return;
  if (factor_ == 1) {
    std::memcpy(out_.pixel(0, outRow_++), rgba, static_cast<std::size_t>(width_) * 4);
    return;
  }
  for (int x = 0; x < width_; ++x) {
    const std::uint8_t* p = rgba + static_cast<std::size_t>(x) * 4;
    std::uint64_t* sum = sums_.data() + static_cast<std::size_t>(x / factor_) * kSums;
    sum[0] += std::uint64_t{p[0]} * p[3];
    sum[1] += std::uint64_t{p[1]} * p[3];
    sum[2] += std::uint64_t{p[2]} * p[3];
    sum[3] += p[3];
    // Edge blocks can be smaller: width 10 at factor 4 gives columns of 4, 4 and 2 pixels, so the
    // divisor is counted rather than taken as factor squared.
    sum[4] += 1;
  }
  if (++rowsInBlock_ == factor_) flush();
}

void RowReducer::flush() {
  if (rowsInBlock_ == 0 || outRow_ >= out_.height) return;
  for (int x = 0; x < out_.width; ++x) {
    std::uint64_t* sum = sums_.data() + static_cast<std::size_t>(x) * kSums;
    std::uint8_t* p = out_.pixel(x, outRow_);
    // Adding half the divisor rounds to nearest: red 200 at alpha 255 beside a fully transparent
    // pixel gives 51000 / 255 = 200, with alpha 128. A wholly transparent block has no weight to
    // divide by, hence the zero.
    for (int c = 0; c < 3; ++c) p[c] = sum[3] == 0 ? 0 : static_cast<std::uint8_t>((sum[c] + sum[3] / 2) / sum[3]);
    p[3] = sum[4] == 0 ? 0 : static_cast<std::uint8_t>((sum[3] + sum[4] / 2) / sum[4]);
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  rowsInBlock_ = 0;
  ++outRow_;
}

// Moves the bitmap out, so the reducer is spent afterwards.
Bitmap RowReducer::finish() {
  if (factor_ > 1) flush();  // the last block may hold fewer rows
  return std::move(out_);
}

}  // namespace wombat::ui

#include "wombat/platform/ui/text_block_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "wombat/platform/text/grapheme_clusters.h"

namespace wombat::ui {

namespace {

// Where the block that starts at `from` (where a character starts) ends, no further than `to`:
// after the window's last newline, else after its last blank in the second half that no mark
// follows, else where the last character that fits in the window starts. A character longer than
// a window (a letter under thousands of marks) makes a block of its own, whole.
std::size_t blockEnd(const std::string& text, std::size_t from, std::size_t to) {
  constexpr std::size_t window = TextBlockLayout::kMaxBytes;
  if (to - from <= window) return to;
  // Read from the block's start: a character starts there whatever comes before it.
  const std::string_view rest = std::string_view(text).substr(from, to - from);
  const char* base = rest.data();
  if (const void* newline = memrchr(base, '\n', window)) {
    return from + static_cast<std::size_t>(static_cast<const char*>(newline) - base) + 1;
  }
  for (std::size_t k = window; k > window / 2; --k) {
    if (base[k - 1] == ' ' && wombat::text::graphemeClusterStart(rest, k) == k) return from + k;
  }
  const std::size_t cut = wombat::text::graphemeClusterStart(rest, window);
  return from + (cut > 0 ? cut : wombat::text::graphemeClusterEnd(rest, 0));
}

}  // namespace

void TextBlockLayout::reset(const std::string& text) {
  blocks_.clear();
  measuredHeight_ = 0;
  measuredBytes_ = 0;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = blockEnd(text, from, text.size());
    blocks_.push_back({end - from});
    from = end;
  }
}

std::size_t TextBlockLayout::indexOf(std::size_t position, std::size_t& start) const {
  start = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (position < start + blocks_[i].length || i + 1 == blocks_.size()) return i;
    start += blocks_[i].length;
  }
  return 0;
}

void TextBlockLayout::edited(const std::string& text, std::size_t location, std::size_t removed, std::size_t inserted) {
  if (blocks_.empty()) {
    reset(text);
    return;
  }
  // From the block that holds the byte before the edit (so typing at a block's end grows that
  // block) to the one after the block that holds the edit's end: a newline removed there joins
  // the two, and a block left small merges with its neighbour.
  std::size_t regionStart = 0;
  const std::size_t first = indexOf(location == 0 ? 0 : location - 1, regionStart);
  std::size_t lastStart = 0;
  std::size_t last = indexOf(location + removed, lastStart);
  if (last + 1 < blocks_.size()) lastStart += blocks_[last++].length;
  std::size_t oldEnd = lastStart + blocks_[last].length;
  std::size_t newEnd = std::min(text.size(), oldEnd - removed + inserted);
  // The edit may join the character that starts the next block to the one before it (an added
  // regional indicator pairs the flags after it anew): the region then takes that block too.
  const std::string_view region = std::string_view(text).substr(regionStart);
  while (last + 1 < blocks_.size() && newEnd < text.size() &&
         wombat::text::graphemeClusterStart(region, newEnd - regionStart) != newEnd - regionStart) {
    oldEnd += blocks_[++last].length;
    newEnd = std::min(text.size(), oldEnd - removed + inserted);
  }
  const bool reachesEnd = last + 1 == blocks_.size();

  std::vector<Block> fresh;
  for (std::size_t from = regionStart; from < newEnd;) {
    const std::size_t end = blockEnd(text, from, newEnd);
    fresh.push_back({end - from});
    from = end;
  }
  for (std::size_t i = first; i <= last; ++i) forget(blocks_[i]);
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(first),
                blocks_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
  // A block that became the last one shows the newline it ends with: its height changes.
  if (reachesEnd && !blocks_.empty()) forget(blocks_.back());
}

void TextBlockLayout::setGeometry(const Geometry& geometry) {
  if (geometry == geometry_) return;
  geometry_ = geometry;
  for (auto& block : blocks_) block.height = -1;
  measuredHeight_ = 0;
  measuredBytes_ = 0;
}

void TextBlockLayout::forget(Block& block) {
  if (block.height < 0) return;
  measuredHeight_ -= block.height;
  measuredBytes_ -= block.length;
  block.height = -1;
}

TextContainer TextBlockLayout::container() const {
  TextContainer container;
  container.width = geometry_.width;
  container.lineFragmentPadding = geometry_.lineFragmentPadding;
  return container;
}

std::size_t TextBlockLayout::shownLength(const std::string& text, std::size_t start, std::size_t index) const {
  const std::size_t length = blocks_[index].length;
  // The newline between two blocks is the break between them, not an empty line of the first.
  if (index + 1 < blocks_.size() && length > 0 && text[start + length - 1] == '\n') return length - 1;
  return length;
}

double TextBlockLayout::measure(const std::string& text, std::size_t start, std::size_t index) {
  Block& block = blocks_[index];
  if (block.height >= 0) return block.height;
  const auto& metrics = geometry_.metrics ? geometry_.metrics : TextMetrics::current();
  Placed placed{start, shownLength(text, start, index), 0, 0};
  double height = 0;
  for (const auto& line : lines(text, placed)) height = std::max(height, line.rect.maxY());
  if (height <= 0) height = metrics->lineHeight(geometry_.font);  // an empty line between newlines
  block.height = height;
  measuredHeight_ += height;
  measuredBytes_ += block.length;
  return height;
}

double TextBlockLayout::heightOf(std::size_t index) const {
  const Block& block = blocks_[index];
  if (block.height >= 0) return block.height;
  if (measuredBytes_ > 0) return static_cast<double>(block.length) * measuredHeight_ / measuredBytes_;
  // Nothing measured yet: lines of average characters, half the font size wide.
  const double lineHeight = geometry_.font.pointSize * 1.2;
  const double perLine = std::max(1.0, std::floor(geometry_.width / std::max(1.0, geometry_.font.pointSize * 0.5)));
  return std::ceil(static_cast<double>(block.length) / perLine) * lineHeight;
}

std::vector<LineFragment> TextBlockLayout::lines(const std::string& text, const Placed& block) {
  const auto& metrics = geometry_.metrics ? geometry_.metrics : TextMetrics::current();
  const std::size_t start = std::min(block.start, text.size());
  const std::size_t length = std::min(block.length, text.size() - start);
  bytesLaidOut_ += length;
  return metrics->lineFragments(text.substr(start, length), geometry_.font, container());
}

double TextBlockLayout::heightUpTo(const std::string& text, double limit) {
  double height = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < blocks_.size() && height < limit; ++i) {
    height += measure(text, start, i);
    start += blocks_[i].length;
  }
  return height;
}

double TextBlockLayout::contentHeight(const std::string& text, std::size_t measureBytes) {
  double height = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (start + blocks_[i].length <= measureBytes) measure(text, start, i);
    height += heightOf(i);
    start += blocks_[i].length;
  }
  return height;
}

TextBlockLayout::Placed TextBlockLayout::blockAt(const std::string& text, std::size_t position, double above) {
  if (blocks_.empty()) return {};
  std::size_t start = 0;
  const std::size_t index = indexOf(position, start);
  const double height = measure(text, start, index);
  // The blocks just above, so that scrolling to the caret and then drawing them moves nothing.
  double covered = 0;
  for (std::size_t i = index, upper = start; i > 0 && covered < above; --i) {
    upper -= blocks_[i - 1].length;
    covered += measure(text, upper, i - 1);
  }
  double y = 0;
  for (std::size_t i = 0; i < index; ++i) y += heightOf(i);
  return {start, shownLength(text, start, index), y, height};
}

std::vector<TextBlockLayout::Placed> TextBlockLayout::blocksIn(const std::string& text, double top, double bottom) {
  std::vector<Placed> found;
  double y = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < blocks_.size() && y < bottom; ++i) {
    double height = heightOf(i);
    if (y + height > top) {
      height = measure(text, start, i);
      if (y + height > top) found.push_back({start, shownLength(text, start, i), y, height});
    }
    y += height;
    start += blocks_[i].length;
  }
  return found;
}

}  // namespace wombat::ui

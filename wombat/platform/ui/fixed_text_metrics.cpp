/*
 * Lays out text by arithmetic alone, giving each code point the same width. The text is first
 * turned into a table of code point offsets; line breaking then counts in code points, and emit()
 * converts back to bytes for the fragments. Each round of the loop takes one hard line, or as much
 * of it as fits, and continues where that fragment ended.
 */
#include "wombat/platform/ui/fixed_text_metrics.h"

#include <algorithm>

namespace wombat::ui {

namespace {

// Byte offsets at which the UTF-8 code points of `text` start, plus the end.
std::vector<std::size_t> codePointStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a code point, so they start nothing: "é" is two bytes
    // but one entry.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

}  // namespace

double FixedTextMetrics::lineHeight(const Font& font) const {
  // The size must match exactly the one given to setLineHeight(); otherwise the factor applies.
  auto it = lineHeights_.find(font.pointSize);
  return it != lineHeights_.end() ? it->second : font.pointSize * lineHeightFactor_;
}

double FixedTextMetrics::textWidth(const std::string& text, const Font& font) const {
  // The table has one extra entry for the end, hence the minus one.
  return static_cast<double>(codePointStarts(text).size() - 1) * advance_ * font.pointSize;
}

std::vector<LineFragment> FixedTextMetrics::lineFragments(const std::string& text, const Font& font,
                                                          const TextContainer& container) const {
  std::vector<LineFragment> lines;
  const double charWidth = advance_ * font.pointSize;
  const double lh = lineHeight(font);
  const double pad = container.lineFragmentPadding;
  const double available = std::max(0.0, container.width - 2 * pad);
  const bool wraps = container.lineBreakMode == LineBreakMode::byWordWrapping ||
                     container.lineBreakMode == LineBreakMode::byCharWrapping;
  const auto starts = codePointStarts(text);
  const std::size_t count = starts.size() - 1;
  // Characters that fit on a line; an unbounded width (or no advance) fits the whole text.
  const double fitting = charWidth > 0 ? available / charWidth + 1e-9 : static_cast<double>(count + 1);
  // The comparison is made in floating point because converting a huge or infinite value to an
  // integer is undefined. At least one character goes on each line, or a very narrow container
  // would never let the loop advance.
  const std::size_t perLine = fitting >= static_cast<double>(count + 1)
                                  ? count + 1
                                  : std::max<std::size_t>(1, static_cast<std::size_t>(fitting));

  // All three arguments count code points. The fragment's bytes include a newline or hanging
  // spaces, while the used width covers only the visible characters.
  auto emit = [&](std::size_t from, std::size_t to, std::size_t visible) {
    LineFragment f;
    double y = static_cast<double>(lines.size()) * lh;
    f.rect = {0, y, container.width, lh};
    f.usedRect = {pad, y, static_cast<double>(visible) * charWidth, lh};
    f.start = starts[from];
    f.length = starts[to] - starts[from];
    lines.push_back(f);
  };
  auto isSpace = [&](std::size_t i) { return text[starts[i]] == ' '; };

  std::size_t i = 0;
  while (i < count || (i == 0 && count == 0)) {
    if (count == 0) break;
    if (container.maximumNumberOfLines > 0 && lines.size() == static_cast<std::size_t>(container.maximumNumberOfLines))
      break;
    // The first line is kept even when the container is too low for it.
    if (static_cast<double>(lines.size() + 1) * lh > container.height + 1e-9 && !lines.empty()) break;
    // The hard line: up to the next newline.
    std::size_t end = i;
    while (end < count && text[starts[end]] != '\n') ++end;
    // A newline belongs to the line it ends: "ab\ncd" gives a first fragment of 3 bytes.
    std::size_t next = end < count ? end + 1 : end;
    if (!wraps || end - i <= perLine) {
      emit(i, next, std::min(end - i, wraps ? end - i : std::min(end - i, perLine)));
      i = next;
      if (end < count && next == count) {
        // A text ending in a newline has an empty last line.
        LineFragment f;
        double y = static_cast<double>(lines.size()) * lh;
        f.rect = {0, y, container.width, lh};
        f.usedRect = {pad, y, 0, lh};
        f.start = text.size();
        lines.push_back(f);
      }
      continue;
    }
    // Wrap: break after the last space that fits, else by characters.
    std::size_t limit = i + perLine;
    std::size_t cut = limit;
    if (container.lineBreakMode == LineBreakMode::byWordWrapping) {
      // The search starts one past the last fitting character, because a space there can hang.
      // With 5 per line, "Hello world" cuts at 5 and the next line starts at 6. It stops before i,
      // so a cut always leaves something on the line.
      for (std::size_t k = limit; k > i; --k) {
        if (isSpace(k)) {
          cut = k;
          break;
        }
      }
    }
    std::size_t after = cut;
    while (after < end && isSpace(after)) ++after;  // trailing spaces hang off the line
    std::size_t visible = cut - i;
    while (visible > 0 && isSpace(i + visible - 1)) --visible;
    emit(i, after, visible);
    i = after;
  }
  return lines;
}

}  // namespace wombat::ui

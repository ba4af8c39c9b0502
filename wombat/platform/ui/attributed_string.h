#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/font.h"

namespace wombat::ui {

/// Attributes of one run of text; an attribute that is absent falls back to the view's own.
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  bool underline = false;
  std::optional<std::string> link;
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

/// Text with runs of attributes (font, colour, underline, link); ranges are in bytes of the UTF-8 text.
struct AttributedString {
  using Attributes = TextAttributes;
  struct Run {
    std::size_t start = 0;
    std::size_t length = 0;
    Attributes attributes;
    friend bool operator==(const Run&, const Run&) = default;
  };

  std::string string;
  std::vector<Run> runs;

  AttributedString() = default;
  explicit AttributedString(std::string text, Attributes attributes = {})
      : string(std::move(text)), runs{{0, string.size(), std::move(attributes)}} {}

  void append(const std::string& text, Attributes attributes = {}) {
    runs.push_back({string.size(), text.size(), std::move(attributes)});
    string += text;
  }
  std::size_t length() const { return string.size(); }
  bool empty() const { return string.empty(); }
  friend bool operator==(const AttributedString&, const AttributedString&) = default;
};

}  // namespace wombat::ui

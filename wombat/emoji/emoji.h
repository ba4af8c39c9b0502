#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace wombat {

// One emoji of the library's fixed catalogue of 2,800, stored as its index in declaration order.
// The cases are named by their short codes (`Emoji::grinning`, `Emoji::flag_us`); a case name that is
// a C++ keyword carries a trailing underscore (`Emoji::new_`).
class Emoji {
 public:
#define WOMBAT_EMOJI_CASE(name, index) static const Emoji name;
#include "wombat/emoji/emoji_cases.inc"
#undef WOMBAT_EMOJI_CASE

  static constexpr std::size_t caseCount = 2800;

  // Every case once, in declaration order: element i is the case with index i. Built anew on each call.
  static std::vector<Emoji> allCases();

  // The position of the case in declaration order, 0 to 2,799.
  constexpr std::uint16_t index() const { return index_; }

  // The UTF-8 strings that write this emoji, 1 to 5 of them; the first is the one written for a short
  // code. The views point into constant data and stay valid for the life of the process.
  std::vector<std::string_view> glyphs() const;

  // The short-code names of this emoji (the text between the colons of :smile:), canonical name
  // first, then its aliases. The views point into constant data.
  std::vector<std::string_view> shortcodes() const;

  friend constexpr bool operator==(Emoji, Emoji) = default;

 private:
  constexpr explicit Emoji(std::uint16_t index) : index_(index) {}

  std::uint16_t index_;
};

#define WOMBAT_EMOJI_CASE(name, index) inline constexpr Emoji Emoji::name{index};
#include "wombat/emoji/emoji_cases.inc"
#undef WOMBAT_EMOJI_CASE

}  // namespace wombat

// Hashes only the case index.
template <>
struct std::hash<wombat::Emoji> {
  std::size_t operator()(wombat::Emoji emoji) const noexcept { return std::hash<std::uint16_t>{}(emoji.index()); }
};

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wombat {

// A byte trie over every glyph of every emoji case: finds the longest glyph that starts at a position of
// a UTF-8 text. Built from the glyph rows in declaration order; a glyph that two cases shared would
// belong to the later one.
class EmojiGlyphIndex {
 public:
  // The longest glyph found at a position: its length in bytes (0 when none) and its case index.
  struct Match {
    std::size_t length = 0;
    std::uint16_t caseIndex = 0;
  };

  EmojiGlyphIndex();

  // The process-wide index, built on first use (thread-safe).
  static const EmojiGlyphIndex& shared();

  // Whether some glyph begins with this byte; text made of other bytes passes without a trie walk.
  bool canStartGlyph(unsigned char byte) const { return leadBytes_[byte] != 0; }

  // The first position at or after `from` whose byte can start a glyph, or text.size().
  std::size_t nextCandidate(std::string_view text, std::size_t from) const {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = from;
    // Eight table reads joined by one test let plain text pass at close to memory speed.
    while (i + 8 <= n &&
           (leadBytes_[b[i]] | leadBytes_[b[i + 1]] | leadBytes_[b[i + 2]] | leadBytes_[b[i + 3]] |
            leadBytes_[b[i + 4]] | leadBytes_[b[i + 5]] | leadBytes_[b[i + 6]] | leadBytes_[b[i + 7]]) == 0) {
      i += 8;
    }
    while (i < n && leadBytes_[b[i]] == 0) ++i;
    return i;
  }

  // The longest glyph that is a prefix of text.
  Match longestPrefix(std::string_view text) const;

  std::size_t glyphCount() const { return glyphCount_; }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  static constexpr std::uint16_t kNoCase = 0xFFFFu;
  static constexpr std::uint16_t kDense = 0xFFFFu;  // edgeCount of a node whose children sit in dense_
  static constexpr std::size_t kDenseFrom = 9;      // fan-out from which a node gets a dense table

  struct Node {
    std::uint32_t firstEdge = 0;        // index into edgeLabels_/edgeTargets_, or into dense_
    std::uint16_t edgeCount = 0;        // or kDense
    std::uint16_t caseIndex = kNoCase;  // the case of the glyph that ends here
  };
  struct Key {
    std::string_view glyph;
    std::uint16_t caseIndex;
  };

  std::uint32_t build(const std::vector<Key>& keys, std::size_t begin, std::size_t end, std::size_t depth);
  std::uint32_t child(std::uint32_t node, unsigned char byte) const;

  std::vector<Node> nodes_;
  std::vector<unsigned char> edgeLabels_;
  std::vector<std::uint32_t> edgeTargets_;
  // Wide nodes (the third and fourth bytes of four-byte sequences) whose children are all UTF-8
  // continuation bytes: 64 targets each, indexed by the byte's low six bits.
  std::vector<std::uint32_t> dense_;
  std::array<std::uint32_t, 256> rootChild_{};
  std::array<std::uint8_t, 256> leadBytes_{};
  std::size_t glyphCount_ = 0;
};

}  // namespace wombat

/*
 * Turns the glyph rows into a byte trie held in flat vectors and answers prefix queries from it.
 * The constructor gathers the non-empty glyphs, sorts them, drops duplicates and hands the range
 * to a recursive builder, which splits it by the next byte at each depth. The root's edges are
 * then spread into tables of 256 entries, so a lookup takes its first step there and later ones
 * through the nodes. After construction the data is only read.
 */
#include "wombat/emoji/emoji_glyph_index.h"

#include <algorithm>

#include "wombat/emoji/emoji_tables.h"

namespace wombat {

EmojiGlyphIndex::EmojiGlyphIndex() {
  std::vector<Key> keys;
  keys.reserve(emoji_tables::kGlyphCount);
  for (std::size_t i = 0; i < emoji_tables::kCaseCount; ++i) {
    for (std::string_view glyph : emoji_tables::glyphRow(i)) {
      if (!glyph.empty()) keys.push_back({glyph, static_cast<std::uint16_t>(i)});
    }
  }
  // Sorted bytewise, a glyph stands right before its own extensions; of equal glyphs the last
  // (the later case) is kept.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.glyph < b.glyph; });
  std::vector<Key> unique;
  unique.reserve(keys.size());
  for (const Key& key : keys) {
    if (!unique.empty() && unique.back().glyph == key.glyph) {
      unique.back() = key;
    } else {
      unique.push_back(key);
    }
  }
  glyphCount_ = unique.size();

  nodes_.reserve(unique.size() * 4);
  edgeLabels_.reserve(unique.size() * 4);
  edgeTargets_.reserve(unique.size() * 4);
  std::uint32_t root = build(unique, 0, unique.size(), 0);
  // Id 0 is the root itself, so a byte that starts no glyph needs kNone; a zero left here would
  // send the walk back to the root.
  rootChild_.fill(kNone);
  const Node& rootNode = nodes_[root];
  for (std::uint32_t e = rootNode.firstEdge; e < rootNode.firstEdge + rootNode.edgeCount; ++e) {
    rootChild_[edgeLabels_[e]] = edgeTargets_[e];
    leadBytes_[edgeLabels_[e]] = 1;
  }
}

const EmojiGlyphIndex& EmojiGlyphIndex::shared() {
  static const EmojiGlyphIndex index;
  return index;
}

// Builds the node for keys[begin, end), which share their first `depth` bytes; returns its id.
// A node's edges are stored together, in ascending byte order.
std::uint32_t EmojiGlyphIndex::build(const std::vector<Key>& keys, std::size_t begin, std::size_t end,
                                     std::size_t depth) {
  auto id = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  // Among keys that share these bytes, the one that ends here sorts first, and after deduplication
  // there is at most one. Skipping it keeps label() from reading past its glyph.
  if (begin < end && keys[begin].glyph.size() == depth) {
    nodes_[id].caseIndex = keys[begin].caseIndex;
    ++begin;
  }
  auto label = [&](std::size_t i) { return static_cast<unsigned char>(keys[i].glyph[depth]); };

  auto first = static_cast<std::uint32_t>(edgeLabels_.size());
  for (std::size_t i = begin; i < end;) {
    unsigned char byte = label(i);
    edgeLabels_.push_back(byte);
    while (i < end && label(i) == byte) ++i;
  }
  auto count = static_cast<std::uint32_t>(edgeLabels_.size()) - first;
  edgeTargets_.resize(edgeLabels_.size(), kNone);
  nodes_[id].firstEdge = first;
  nodes_[id].edgeCount = static_cast<std::uint16_t>(count);

  std::size_t i = begin;
  for (std::uint32_t e = first; e < first + count; ++e) {
    std::size_t groupEnd = i;
    while (groupEnd < end && label(groupEnd) == edgeLabels_[e]) ++groupEnd;
    // The recursion appends to edgeTargets_ and may move it, so the id is held in a local before
    // the slot is written.
    std::uint32_t target = build(keys, i, groupEnd, depth + 1);
    edgeTargets_[e] = target;
    i = groupEnd;
  }

  // Labels ascend, so the first and last bound them all. The root stays sparse because the
  // constructor reads its edges through edgeLabels_.
  bool continuationsOnly = count > 0 && edgeLabels_[first] >= 0x80 && edgeLabels_[first + count - 1] <= 0xBF;
  if (id != 0 && count >= kDenseFrom && continuationsOnly) {
    auto table = static_cast<std::uint32_t>(dense_.size());
    dense_.resize(dense_.size() + 64, kNone);
    for (std::uint32_t e = first; e < first + count; ++e) dense_[table + (edgeLabels_[e] & 0x3F)] = edgeTargets_[e];
    nodes_[id].firstEdge = table;
    nodes_[id].edgeCount = kDense;
  }
  return id;
}

inline std::uint32_t EmojiGlyphIndex::child(std::uint32_t node, unsigned char byte) const {
  const Node& n = nodes_[node];
  // Without the test on the top two bits, 0x41 would land on entry 1, which belongs to 0x81.
  if (n.edgeCount == kDense) return (byte & 0xC0) == 0x80 ? dense_[n.firstEdge + (byte & 0x3F)] : kNone;
  const unsigned char* begin = edgeLabels_.data() + n.firstEdge;
  const unsigned char* end = begin + n.edgeCount;
  const unsigned char* found;
  if (n.edgeCount <= 8) {
    found = std::find(begin, end, byte);
  } else {
    found = std::lower_bound(begin, end, byte);
    if (found != end && *found != byte) found = end;
  }
  return found == end ? kNone : edgeTargets_[n.firstEdge + (found - begin)];
}

EmojiGlyphIndex::Match EmojiGlyphIndex::longestPrefix(std::string_view text) const {
  Match best;
  if (text.empty()) return best;
  std::uint32_t node = rootChild_[static_cast<unsigned char>(text[0])];
  // A walk that goes past a glyph and then fails keeps the last match: "1" followed by just E2 83
  // gets two bytes into the keycap's ending, yet returns length 1.
  for (std::size_t length = 1; node != kNone; ++length) {
    if (nodes_[node].caseIndex != kNoCase) best = {length, nodes_[node].caseIndex};
    if (length == text.size()) break;
    node = child(node, static_cast<unsigned char>(text[length]));
  }
  return best;
}

}  // namespace wombat

#include "wombat/emoji/emoji_shortcode_index.h"

#include <cstring>
#include <limits>

#include "wombat/emoji/emoji_tables.h"

namespace wombat {
namespace {

// FNV-1a: short keys, no setup cost, good enough spread for a half-empty power-of-two table.
constexpr std::uint32_t kHashSeed = 2166136261u;
constexpr std::uint32_t hashStep(std::uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }
constexpr std::uint32_t hashFinish(std::uint32_t h) { return h ^ (h >> 15); }

std::uint32_t hashName(std::string_view name) {
  std::uint32_t h = kHashSeed;
  for (unsigned char c : name) h = hashStep(h, c);
  return hashFinish(h);
}

}  // namespace

EmojiShortcodeIndex::EmojiShortcodeIndex() {
  std::size_t capacity = 1;
  while (capacity < emoji_tables::kShortcodeCount * 2) capacity <<= 1;
  slots_.resize(capacity);
  mask_ = capacity - 1;
  for (std::size_t i = 0; i < emoji_tables::kCaseCount; ++i) {
    for (std::string_view name : emoji_tables::shortcodeRow(i)) insert(name, static_cast<std::uint16_t>(i));
  }
}

const EmojiShortcodeIndex& EmojiShortcodeIndex::shared() {
  static const EmojiShortcodeIndex index;
  return index;
}

void EmojiShortcodeIndex::insert(std::string_view name, std::uint16_t caseIndex) {
  if (name.empty() || name.size() > std::numeric_limits<std::uint8_t>::max()) return;
  for (std::size_t i = hashName(name) & mask_;; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.name == nullptr) {
      slot = {name.data(), static_cast<std::uint8_t>(name.size()), caseIndex};
      ++size_;
      for (unsigned char c : name) nameBytes_[c] = true;
      if (name.size() > maxLength_) maxLength_ = name.size();
      return;
    }
    if (slot.length == name.size() && std::memcmp(slot.name, name.data(), name.size()) == 0) {
      slot.caseIndex = caseIndex;  // a later case takes over a shared name
      return;
    }
  }
}

std::optional<std::uint16_t> EmojiShortcodeIndex::find(std::string_view name) const {
  if (name.empty() || name.size() > maxLength_) return std::nullopt;
  // Text between colons is mostly no name at all (times, addresses, prose): a blank or any other byte
  // that no name holds rejects it before hashing.
  std::uint32_t h = kHashSeed;
  for (unsigned char c : name) {
    if (!nameBytes_[c]) return std::nullopt;
    h = hashStep(h, c);
  }
  for (std::size_t i = hashFinish(h) & mask_;; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.name == nullptr) return std::nullopt;
    if (slot.length == name.size() && std::memcmp(slot.name, name.data(), name.size()) == 0) return slot.caseIndex;
  }
}

}  // namespace wombat

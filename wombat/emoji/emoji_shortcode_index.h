#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wombat {

// Finds the emoji case of a short-code name (the text between two colons) with one hash probe sequence.
// Built from every case's short-code names in declaration order; a name that two cases shared would
// belong to the later one.
class EmojiShortcodeIndex {
 public:
  EmojiShortcodeIndex();

  // The process-wide index, built on first use (thread-safe).
  static const EmojiShortcodeIndex& shared();

  // The case index whose row holds this name; nothing for any other text.
  std::optional<std::uint16_t> find(std::string_view name) const;

  std::size_t size() const { return size_; }

 private:
  struct Slot {
    const char* name = nullptr;
    std::uint8_t length = 0;
    std::uint16_t caseIndex = 0;
  };

  void insert(std::string_view name, std::uint16_t caseIndex);

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
  std::size_t maxLength_ = 0;
  std::array<bool, 256> nameBytes_{};  // bytes that occur in some name
};

}  // namespace wombat

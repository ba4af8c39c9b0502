#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

namespace wombat::ui {

/// Appends the bytes of a plain value to a cache key.
template <class T>
void appendKeyBytes(std::string& key, T value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Values made while drawing (text layouts, measured text frames) kept for the next frames by a key
/// that says everything they depend on. Bounded without bookkeeping per use: when the recent
/// generation is full it becomes the old one, and what the frames still use moves back on use.
template <class Value>
class FrameCache {
 public:
  explicit FrameCache(std::size_t perGeneration) : perGeneration_(perGeneration) {}

  /// The value kept for `key`, or null.
  Value* find(const std::string& key) {
    if (auto it = recent_.find(key); it != recent_.end()) return &it->second;
    auto it = old_.find(key);
    if (it == old_.end()) return nullptr;
    Value value = std::move(it->second);
    old_.erase(it);
    return &keep(key, std::move(value));
  }

  Value& keep(const std::string& key, Value value) {
    if (recent_.size() >= perGeneration_) {
      old_ = std::move(recent_);
      recent_.clear();
    }
    return recent_.insert_or_assign(key, std::move(value)).first->second;
  }

 private:
  std::size_t perGeneration_;
  std::unordered_map<std::string, Value> recent_;
  std::unordered_map<std::string, Value> old_;
};

}  // namespace wombat::ui

#pragma once

#include <unordered_set>
#include <vector>

namespace wombat {

/// The elements that occur in exactly one of the two arrays, each once, in no particular order.
template <typename T, typename Hash = std::hash<T>>
std::vector<T> difference(const std::vector<T>& array, const std::vector<T>& other) {
  std::unordered_set<T, Hash> left(array.begin(), array.end());
  std::unordered_set<T, Hash> right(other.begin(), other.end());
  std::vector<T> result;
  for (const auto& element : left) {
    if (!right.count(element)) result.push_back(element);
  }
  for (const auto& element : right) {
    if (!left.count(element)) result.push_back(element);
  }
  return result;
}

}  // namespace wombat

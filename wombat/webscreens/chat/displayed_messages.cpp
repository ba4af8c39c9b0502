#include "wombat/webscreens/chat/displayed_messages.h"

#include <algorithm>
#include <optional>

namespace wombat {

namespace {

template <class Map, class Key>
void erasePosition(Map& index, const Key& key, DisplayedMessages::Position position) {
  auto found = index.find(key);
  if (found == index.end()) return;
  auto& positions = found->second;
  // Positions are appended in ascending order, so one can be found by halving.
  auto it = std::lower_bound(positions.begin(), positions.end(), position);
  if (it != positions.end() && *it == position) positions.erase(it);
  if (positions.empty()) index.erase(found);
}

template <class Map, class Key>
std::optional<DisplayedMessages::Position> firstPosition(const Map& index, const Key& key) {
  auto found = index.find(key);
  if (found == index.end()) return std::nullopt;
  return found->second.front();
}

}  // namespace

DisplayedMessages::DisplayedMessages(std::initializer_list<value_type> messages) {
  for (const auto& message : messages) push_back(message);
}

DisplayedMessages& DisplayedMessages::operator=(std::initializer_list<value_type> messages) {
  clear();
  for (const auto& message : messages) push_back(message);
  return *this;
}

const DisplayedMessages::value_type& DisplayedMessages::operator[](std::size_t index) const {
  return std::next(entries_.begin(), static_cast<std::ptrdiff_t>(index))->second.message;
}

DisplayedMessages::Position DisplayedMessages::push_back(value_type message) {
  const Position position = next_++;
  Entry entry{std::move(message), {}, 0, {}};
  if (entry.message) {
    entry.id = entry.message->id;
    entry.randomId = entry.message->randomId;
    entry.type = entry.message->type;
  }
  byId_[entry.id].push_back(position);
  if (entry.randomId != 0) {
    byRandomId_[entry.randomId].push_back(position);
    byRandomIdAndType_[{entry.randomId, entry.type}].push_back(position);
  }
  entries_.emplace_hint(entries_.end(), position, std::move(entry));
  return position;
}

void DisplayedMessages::clear() {
  entries_.clear();
  byId_.clear();
  byRandomId_.clear();
  byRandomIdAndType_.clear();
}

DisplayedMessages::value_type DisplayedMessages::at(Position position) const {
  auto found = entries_.find(position);
  return found == entries_.end() ? nullptr : found->second.message;
}

DisplayedMessages::value_type DisplayedMessages::firstWithId(const std::string& id) const {
  auto first = firstPosition(byId_, id);
  return first ? at(*first) : nullptr;
}

DisplayedMessages::value_type DisplayedMessages::counterpart(const MessageEntity& message) const {
  std::optional<Position> first = firstPosition(byId_, message.id);
  if (message.randomId != 0) {
    if (auto byRandom = firstPosition(byRandomIdAndType_, std::pair{message.randomId, message.type})) {
      first = first ? std::min(*first, *byRandom) : *byRandom;
    }
  }
  return first ? at(*first) : nullptr;
}

std::vector<DisplayedMessages::Position> DisplayedMessages::positionsWith(const std::string& id,
                                                                          std::int64_t randomId) const {
  std::vector<Position> positions;
  if (auto found = byId_.find(id); found != byId_.end()) positions = found->second;
  if (randomId != 0) {
    if (auto found = byRandomId_.find(randomId); found != byRandomId_.end()) {
      std::vector<Position> merged;
      std::set_union(positions.begin(), positions.end(), found->second.begin(), found->second.end(),
                     std::back_inserter(merged));
      positions = std::move(merged);
    }
  }
  return positions;
}

void DisplayedMessages::erase(Position position) {
  auto found = entries_.find(position);
  if (found == entries_.end()) return;
  const Entry& entry = found->second;
  erasePosition(byId_, entry.id, position);
  if (entry.randomId != 0) {
    erasePosition(byRandomId_, entry.randomId, position);
    erasePosition(byRandomIdAndType_, std::pair{entry.randomId, entry.type}, position);
  }
  entries_.erase(found);
}

void DisplayedMessages::eraseId(const std::string& id) {
  auto found = byId_.find(id);
  if (found == byId_.end()) return;
  const std::vector<Position> positions = found->second;
  for (const auto position : positions) erase(position);
}

}  // namespace wombat

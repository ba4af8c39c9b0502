#include "wombat/state/message_list.h"

#include <algorithm>
#include <stdexcept>

namespace wombat {

MessageList::MessageList(const std::vector<value_type>& messages) {
  std::vector<std::pair<Stamp, value_type>> stamped;
  stamped.reserve(messages.size());
  for (const auto& message : messages) stamped.emplace_back(stamped.size() + 1, message);
  *this = MessageList().appended(stamped);
}

std::pair<MessageList::size_type, MessageList::size_type> MessageList::locate(size_type index) const {
  const auto& ends = spine_->ends;
  const auto chunk = static_cast<size_type>(std::upper_bound(ends.begin(), ends.end(), index) - ends.begin());
  return {chunk, index - (chunk == 0 ? 0 : ends[chunk - 1])};
}

const MessageList::value_type& MessageList::operator[](size_type index) const {
  const auto [chunk, offset] = locate(index);
  return spine_->chunks[chunk]->items[offset];
}

const MessageList::value_type& MessageList::at(size_type index) const {
  if (index >= size()) throw std::out_of_range("MessageList::at");
  return (*this)[index];
}

MessageList::const_iterator MessageList::begin() const { return const_iterator(spine_.get(), 0, 0); }

MessageList::const_iterator MessageList::end() const {
  return const_iterator(spine_.get(), spine_ ? spine_->chunks.size() : 0, 0);
}

std::vector<MessageList::value_type> MessageList::toVector() const { return std::vector<value_type>(begin(), end()); }

std::optional<MessageList::size_type> MessageList::positionOf(Stamp stamp) const {
  if (!spine_) return std::nullopt;
  const auto& chunks = spine_->chunks;
  // The last chunk whose first stamp is not above `stamp`.
  const auto after = std::upper_bound(chunks.begin(), chunks.end(), stamp,
                                      [](Stamp s, const auto& chunk) { return s < chunk->stamps.front(); });
  if (after == chunks.begin()) return std::nullopt;
  const auto chunk = static_cast<size_type>(after - chunks.begin()) - 1;
  const auto& stamps = chunks[chunk]->stamps;
  const auto found = std::lower_bound(stamps.begin(), stamps.end(), stamp);
  if (found == stamps.end() || *found != stamp) return std::nullopt;
  return (chunk == 0 ? 0 : spine_->ends[chunk - 1]) + static_cast<size_type>(found - stamps.begin());
}

MessageList::Stamp MessageList::stampAt(size_type index) const {
  const auto [chunk, offset] = locate(index);
  return spine_->chunks[chunk]->stamps[offset];
}

void MessageList::recount(Spine& spine, size_type from) {
  spine.ends.resize(spine.chunks.size());
  for (size_type i = from; i < spine.chunks.size(); ++i) {
    spine.ends[i] = (i == 0 ? 0 : spine.ends[i - 1]) + spine.chunks[i]->items.size();
  }
}

MessageList MessageList::appended(const std::vector<std::pair<Stamp, value_type>>& messages) const {
  if (messages.empty()) return *this;
  auto spine = spine_ ? std::make_shared<Spine>(*spine_) : std::make_shared<Spine>();
  const size_type firstChanged = spine->chunks.empty() ? 0 : spine->chunks.size() - 1;
  // The last chunk is copied and filled up; new chunks follow it.
  std::shared_ptr<Chunk> open;
  if (!spine->chunks.empty() && spine->chunks.back()->items.size() < kChunkSize) {
    open = std::make_shared<Chunk>(*spine->chunks.back());
    spine->chunks.back() = open;
  }
  for (const auto& [stamp, message] : messages) {
    if (!open || open->items.size() == kChunkSize) {
      open = std::make_shared<Chunk>();
      open->stamps.reserve(kChunkSize);
      open->items.reserve(kChunkSize);
      spine->chunks.push_back(open);
    }
    open->stamps.push_back(stamp);
    open->items.push_back(message);
  }
  recount(*spine, firstChanged);
  return MessageList(std::move(spine));
}

MessageList MessageList::erased(size_type index) const {
  if (index >= size()) return *this;
  if (size() == 1) return MessageList();
  auto spine = std::make_shared<Spine>(*spine_);
  const auto [chunkIndex, offset] = locate(index);
  auto chunk = std::make_shared<Chunk>(*spine->chunks[chunkIndex]);
  chunk->stamps.erase(chunk->stamps.begin() + static_cast<std::ptrdiff_t>(offset));
  chunk->items.erase(chunk->items.begin() + static_cast<std::ptrdiff_t>(offset));
  size_type firstChanged = chunkIndex;
  if (chunk->items.empty()) {
    spine->chunks.erase(spine->chunks.begin() + static_cast<std::ptrdiff_t>(chunkIndex));
  } else {
    spine->chunks[chunkIndex] = chunk;
    // Removals in the middle leave small chunks behind; one that fits into its successor joins
    // it, so the spine does not fill up with near-empty chunks.
    if (chunk->items.size() <= kChunkSize / 4 && chunkIndex + 1 < spine->chunks.size() &&
        chunk->items.size() + spine->chunks[chunkIndex + 1]->items.size() <= kChunkSize) {
      const Chunk& next = *spine->chunks[chunkIndex + 1];
      chunk->stamps.insert(chunk->stamps.end(), next.stamps.begin(), next.stamps.end());
      chunk->items.insert(chunk->items.end(), next.items.begin(), next.items.end());
      spine->chunks.erase(spine->chunks.begin() + static_cast<std::ptrdiff_t>(chunkIndex) + 1);
    }
  }
  recount(*spine, firstChanged);
  return MessageList(std::move(spine));
}

MessageList MessageList::replaced(const std::function<value_type(const value_type&)>& replacement) const {
  if (!spine_) return *this;
  std::shared_ptr<Spine> spine;
  for (size_type chunkIndex = 0; chunkIndex < spine_->chunks.size(); ++chunkIndex) {
    std::shared_ptr<Chunk> chunk;
    const Chunk& listed = *spine_->chunks[chunkIndex];
    for (size_type offset = 0; offset < listed.items.size(); ++offset) {
      auto made = replacement(listed.items[offset]);
      if (!made) continue;
      if (!chunk) chunk = std::make_shared<Chunk>(listed);
      chunk->items[offset] = std::move(made);
    }
    if (!chunk) continue;
    if (!spine) spine = std::make_shared<Spine>(*spine_);
    spine->chunks[chunkIndex] = std::move(chunk);
  }
  return spine ? MessageList(std::move(spine)) : *this;
}

bool operator==(const MessageList& a, const MessageList& b) {
  if (a.spine_ == b.spine_) return true;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace wombat

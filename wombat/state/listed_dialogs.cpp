#include "wombat/state/listed_dialogs.h"

#include <algorithm>

namespace wombat {

// Chunks and spines are never changed once a list holds them: every change below works on fresh
// copies.

namespace {

/// A chunk this small after an erasure joins a neighbour when both fit in one, so a list that
/// keeps moving dialogs to its end does not end up as a spine of tiny chunks.
constexpr std::size_t kSmallChunk = ListedDialogs::kChunkSize / 4;

}  // namespace

ListedDialogs::ListedDialogs(const std::vector<Dialog>& dialogs) {
  std::vector<Entry> entries;
  entries.reserve(dialogs.size());
  for (const auto& dialog : dialogs) entries.push_back(std::make_shared<const Dialog>(dialog));
  *this = ListedDialogs().appended(entries);
}

std::pair<ListedDialogs::size_type, ListedDialogs::size_type> ListedDialogs::chunkHolding(size_type index) const {
  const auto& ends = spine_->ends;
  const auto chunk = static_cast<size_type>(std::upper_bound(ends.begin(), ends.end(), index) - ends.begin());
  return {chunk, index - (chunk == 0 ? 0 : ends[chunk - 1])};
}

const ListedDialogs::Entry& ListedDialogs::entryAt(size_type index) const {
  const auto [chunk, within] = chunkHolding(index);
  return spine_->chunks[chunk]->dialogs[within];
}

std::vector<Dialog> ListedDialogs::toVector() const {
  std::vector<Dialog> out;
  out.reserve(size());
  for (const auto& dialog : *this) out.push_back(dialog);
  return out;
}

std::optional<ListedDialogs::size_type> ListedDialogs::positionOf(Stamp stamp) const {
  if (empty()) return std::nullopt;
  const auto& chunks = spine_->chunks;
  // The last chunk starting at or before the stamp.
  const auto after = std::upper_bound(chunks.begin(), chunks.end(), stamp,
                                      [](Stamp s, const ChunkPtr& chunk) { return s < chunk->stamps.front(); });
  if (after == chunks.begin()) return std::nullopt;
  const auto chunk = static_cast<size_type>(after - chunks.begin()) - 1;
  const auto& stamps = chunks[chunk]->stamps;
  const auto found = std::lower_bound(stamps.begin(), stamps.end(), stamp);
  if (found == stamps.end() || *found != stamp) return std::nullopt;
  return (chunk == 0 ? 0 : spine_->ends[chunk - 1]) + static_cast<size_type>(found - stamps.begin());
}

ListedDialogs::Stamp ListedDialogs::stampAt(size_type index) const {
  const auto [chunk, within] = chunkHolding(index);
  return spine_->chunks[chunk]->stamps[within];
}

ListedDialogs ListedDialogs::appended(const std::vector<Entry>& dialogs) const {
  auto spine = spine_ ? std::make_shared<Spine>(*spine_) : std::make_shared<Spine>();
  if (dialogs.empty()) return ListedDialogs(std::move(spine));
  std::size_t next = 0;
  // The last chunk takes what it has room for, as a copy.
  if (!spine->chunks.empty() && spine->chunks.back()->dialogs.size() < kChunkSize) {
    auto last = std::make_shared<Chunk>(*spine->chunks.back());
    for (; next < dialogs.size() && last->dialogs.size() < kChunkSize; ++next) {
      last->stamps.push_back(spine->nextStamp++);
      last->dialogs.push_back(dialogs[next]);
    }
    spine->chunks.back() = std::move(last);
    spine->ends.back() += next;
  }
  while (next < dialogs.size()) {
    auto chunk = std::make_shared<Chunk>();
    const std::size_t count = std::min(kChunkSize, dialogs.size() - next);
    chunk->stamps.reserve(count);
    chunk->dialogs.reserve(count);
    for (std::size_t i = 0; i < count; ++i, ++next) {
      chunk->stamps.push_back(spine->nextStamp++);
      chunk->dialogs.push_back(dialogs[next]);
    }
    spine->ends.push_back((spine->ends.empty() ? 0 : spine->ends.back()) + count);
    spine->chunks.push_back(std::move(chunk));
  }
  return ListedDialogs(std::move(spine));
}

ListedDialogs ListedDialogs::erased(size_type index) const {
  const auto [at, within] = chunkHolding(index);
  auto spine = std::make_shared<Spine>(*spine_);
  auto chunk = std::make_shared<Chunk>(*spine->chunks[at]);
  chunk->stamps.erase(chunk->stamps.begin() + static_cast<std::ptrdiff_t>(within));
  chunk->dialogs.erase(chunk->dialogs.begin() + static_cast<std::ptrdiff_t>(within));

  auto& chunks = spine->chunks;
  std::size_t first = at;  // the first chunk whose end changes
  if (chunk->dialogs.empty()) {
    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    chunks[at] = chunk;
    if (chunk->dialogs.size() <= kSmallChunk) {
      // Join the smaller neighbour when the two fit in one chunk; stamps stay in order.
      const bool hasBefore = at > 0;
      const bool hasAfter = at + 1 < chunks.size();
      std::optional<std::size_t> partner;
      if (hasBefore && hasAfter) {
        partner = chunks[at - 1]->dialogs.size() <= chunks[at + 1]->dialogs.size() ? at - 1 : at + 1;
      } else if (hasBefore) {
        partner = at - 1;
      } else if (hasAfter) {
        partner = at + 1;
      }
      if (partner && chunks[*partner]->dialogs.size() + chunk->dialogs.size() <= kChunkSize) {
        const std::size_t left = std::min(at, *partner);
        auto joined = std::make_shared<Chunk>(*chunks[left]);
        const Chunk& right = *chunks[left + 1];
        joined->stamps.insert(joined->stamps.end(), right.stamps.begin(), right.stamps.end());
        joined->dialogs.insert(joined->dialogs.end(), right.dialogs.begin(), right.dialogs.end());
        chunks[left] = std::move(joined);
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(left + 1));
        first = left;
      }
    }
  }
  spine->ends.resize(chunks.size());
  size_type total = first == 0 ? 0 : spine->ends[first - 1];
  for (std::size_t i = first; i < chunks.size(); ++i) {
    total += chunks[i]->dialogs.size();
    spine->ends[i] = total;
  }
  return ListedDialogs(std::move(spine));
}

ListedDialogs::Changes ListedDialogs::changesSince(const ListedDialogs& earlier) const {
  Changes changes;
  if (spine_ == earlier.spine_) return changes;
  auto sortedChunks = [](const ListedDialogs& list) {
    std::vector<const Chunk*> out;
    if (list.spine_) {
      out.reserve(list.spine_->chunks.size());
      for (const auto& chunk : list.spine_->chunks) out.push_back(chunk.get());
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto own = sortedChunks(*this);
  const auto theirs = sortedChunks(earlier);
  auto collect = [](const ListedDialogs& list, const std::vector<const Chunk*>& other, std::vector<Entry>& out) {
    if (!list.spine_) return;
    for (const auto& chunk : list.spine_->chunks) {
      if (std::binary_search(other.begin(), other.end(), chunk.get())) continue;
      out.insert(out.end(), chunk->dialogs.begin(), chunk->dialogs.end());
    }
  };
  collect(earlier, own, changes.left);
  collect(*this, theirs, changes.entered);
  // A chunk copied for a change of one dialog still holds its neighbours' records: they stayed.
  auto sortedRecords = [](const std::vector<Entry>& entries) {
    std::vector<const Dialog*> out;
    out.reserve(entries.size());
    for (const auto& entry : entries) out.push_back(entry.get());
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto leftRecords = sortedRecords(changes.left);
  const auto enteredRecords = sortedRecords(changes.entered);
  std::erase_if(changes.left, [&](const Entry& entry) {
    return std::binary_search(enteredRecords.begin(), enteredRecords.end(), entry.get());
  });
  std::erase_if(changes.entered, [&](const Entry& entry) {
    return std::binary_search(leftRecords.begin(), leftRecords.end(), entry.get());
  });
  return changes;
}

}  // namespace wombat

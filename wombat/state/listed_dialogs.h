#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "wombat/model/dialog.h"

namespace wombat {

/// An immutable snapshot of the user's conversations in list order, cheap to copy, keep and
/// publish: every observer of the dialog repository shares the one snapshot.
///
/// The dialogs sit in chunks of up to `kChunkSize` under one spine. A change makes a new list
/// that copies the spine's chunk pointers and the one or two chunks it touches, and shares every
/// other chunk (and every dialog record) with the list it came from, which stays as it was. Each
/// listed dialog carries a stamp that grows with every append, so a stamp finds its position by
/// two binary searches, and two lists of one lineage tell their differences by the chunks they do
/// not share.
class ListedDialogs {
 public:
  using value_type = Dialog;
  using size_type = std::size_t;
  /// The position-independent key of a listed dialog: grows with every append.
  using Stamp = std::uint64_t;
  using Entry = std::shared_ptr<const Dialog>;
  static constexpr size_type kChunkSize = 32;

 private:
  struct Chunk {
    std::vector<Stamp> stamps;
    std::vector<Entry> dialogs;
  };
  using ChunkPtr = std::shared_ptr<const Chunk>;
  struct Spine {
    std::vector<ChunkPtr> chunks;
    /// For each chunk, the number of dialogs up to and including it.
    std::vector<size_type> ends;
    /// The stamp the next appended dialog gets.
    Stamp nextStamp = 1;
  };

 public:
  /// Walks a list chunk by chunk; valid while the list it came from (or a copy of it) lives.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Dialog;
    using difference_type = std::ptrdiff_t;
    using pointer = const Dialog*;
    using reference = const Dialog&;

    const_iterator() = default;
    reference operator*() const { return *(*spine_->chunks[chunk_]).dialogs[index_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++index_ >= spine_->chunks[chunk_]->dialogs.size()) {
        ++chunk_;
        index_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      auto copy = *this;
      ++*this;
      return copy;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.chunk_ == b.chunk_ && a.index_ == b.index_;
    }

   private:
    friend class ListedDialogs;
    const_iterator(const Spine* spine, size_type chunk) : spine_(spine), chunk_(chunk) {}
    const Spine* spine_ = nullptr;
    size_type chunk_ = 0;
    size_type index_ = 0;
  };
  using iterator = const_iterator;

  /// The dialog records a list holds that an earlier list did not, and the reverse. A changed
  /// dialog is a new record, so it leaves (as it was) and enters (as it is now). Chunks both
  /// lists share are skipped, so for lists of one lineage the cost follows the change, not the
  /// size.
  struct Changes {
    /// The earlier list's records this list does not hold, in the earlier list's order.
    std::vector<Entry> left;
    /// This list's records the earlier list did not hold, in list order.
    std::vector<Entry> entered;
  };

  ListedDialogs() = default;
  /// A list of `dialogs` in order, stamped 1, 2, ...
  explicit ListedDialogs(const std::vector<Dialog>& dialogs);

  size_type size() const { return spine_ && !spine_->ends.empty() ? spine_->ends.back() : 0; }
  bool empty() const { return size() == 0; }
  /// The dialog at `index` (below `size()`).
  const Dialog& operator[](size_type index) const { return *entryAt(index); }
  const Dialog& front() const { return (*this)[0]; }
  const Dialog& back() const { return (*this)[size() - 1]; }
  /// The shared record of the dialog at `index` (below `size()`).
  const Entry& entryAt(size_type index) const;

  const_iterator begin() const { return const_iterator(spine_.get(), 0); }
  const_iterator end() const { return const_iterator(spine_.get(), spine_ ? spine_->chunks.size() : 0); }

  /// The dialogs as a plain vector (a copy).
  std::vector<Dialog> toVector() const;

  /// The position of the dialog stamped `stamp`, if listed.
  std::optional<size_type> positionOf(Stamp stamp) const;
  /// The stamp of the dialog at `index` (below `size()`).
  Stamp stampAt(size_type index) const;

  /// This list with `dialogs` appended in order, each stamped above every stamp this list has
  /// given out.
  ListedDialogs appended(const std::vector<Entry>& dialogs) const;
  /// This list without the dialog at `index` (below `size()`).
  ListedDialogs erased(size_type index) const;

  /// The differences from `earlier` (see `Changes`), by record identity (a list holds each
  /// record once). Lists that share no chunk are compared whole.
  Changes changesSince(const ListedDialogs& earlier) const;

 private:
  explicit ListedDialogs(std::shared_ptr<const Spine> spine) : spine_(std::move(spine)) {}
  /// The chunk holding `index`, and the index within it.
  std::pair<size_type, size_type> chunkHolding(size_type index) const;

  std::shared_ptr<const Spine> spine_;  // null for a list never appended to; never holds an empty chunk
};

}  // namespace wombat

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "wombat/model/message.h"

namespace wombat {

/// An immutable snapshot of a dialog's messages, cheap to copy, keep and publish.
///
/// The messages sit in chunks of up to `kChunkSize`, held by a shared spine. Copying a list copies
/// one pointer; a change makes a new list that copies the spine and the one chunk it touches and
/// shares every other chunk with the old list, which stays as it was. Each message carries a stamp
/// that grows with every append, so the list is ordered by stamp and a stamp finds its position
/// by binary search. The message objects themselves are shared by all lists.
class MessageList {
 public:
  using value_type = std::shared_ptr<Message>;
  using size_type = std::size_t;
  /// The position-independent key of a listed message: grows with every append.
  using Stamp = std::uint64_t;
  static constexpr size_type kChunkSize = 64;

 private:
  struct Chunk {
    std::vector<Stamp> stamps;
    std::vector<value_type> items;
  };
  struct Spine {
    std::vector<std::shared_ptr<const Chunk>> chunks;
    std::vector<size_type> ends;  // ends[i]: the number of messages in chunks 0..i
  };

 public:
  /// Walks a list chunk by chunk; valid while the list it came from (or a copy of it) lives.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = MessageList::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return spine_->chunks[chunk_]->items[offset_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++offset_ == spine_->chunks[chunk_]->items.size()) {
        ++chunk_;
        offset_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      auto copy = *this;
      ++*this;
      return copy;
    }
    const_iterator& operator--() {
      if (offset_ == 0) {
        --chunk_;
        offset_ = spine_->chunks[chunk_]->items.size();
      }
      --offset_;
      return *this;
    }
    const_iterator operator--(int) {
      auto copy = *this;
      --*this;
      return copy;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.chunk_ == b.chunk_ && a.offset_ == b.offset_;
    }

   private:
    friend class MessageList;
    const_iterator(const Spine* spine, size_type chunk, size_type offset) : spine_(spine), chunk_(chunk), offset_(offset) {}
    const Spine* spine_ = nullptr;
    size_type chunk_ = 0;
    size_type offset_ = 0;
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  MessageList() = default;
  /// A list of `messages` in order, stamped 1, 2, ...
  explicit MessageList(const std::vector<value_type>& messages);

  size_type size() const { return spine_ ? spine_->ends.back() : 0; }
  bool empty() const { return size() == 0; }
  /// The message at `index` (below `size()`), found in time logarithmic in the chunk count.
  const value_type& operator[](size_type index) const;
  /// Like `[]`, but throws std::out_of_range past the end.
  const value_type& at(size_type index) const;
  const value_type& front() const { return (*this)[0]; }
  const value_type& back() const { return spine_->chunks.back()->items.back(); }

  const_iterator begin() const;
  const_iterator end() const;
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  /// The messages as a plain vector (a copy).
  std::vector<value_type> toVector() const;

  /// The position of the message stamped `stamp`, if listed.
  std::optional<size_type> positionOf(Stamp stamp) const;
  /// The stamp of the message at `index` (below `size()`).
  Stamp stampAt(size_type index) const;

  /// This list with `messages` appended in order, stamped with their given stamps, which must be
  /// larger than every stamp listed.
  MessageList appended(const std::vector<std::pair<Stamp, value_type>>& messages) const;
  /// This list without the message at `index` (below `size()`).
  MessageList erased(size_type index) const;
  /// This list where each message for which `replacement` gives an object holds that object, at
  /// the same position and stamp; chunks without a replacement stay shared. Published messages
  /// are never changed in place: a change is a new object in a new list.
  MessageList replaced(const std::function<value_type(const value_type&)>& replacement) const;

  /// Two lists are equal when they hold the same message objects in the same order.
  friend bool operator==(const MessageList& a, const MessageList& b);

 private:
  explicit MessageList(std::shared_ptr<const Spine> spine) : spine_(std::move(spine)) {}
  /// The chunk holding `index`, and the index within it.
  std::pair<size_type, size_type> locate(size_type index) const;
  static void recount(Spine& spine, size_type from);

  std::shared_ptr<const Spine> spine_;  // null for the empty list; never holds an empty chunk
};

}  // namespace wombat

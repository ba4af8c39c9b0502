#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "wombat/model/message.h"

namespace wombat {

/// An immutable snapshot of a dialog's messages, cheap to copy, keep and publish.
///
/// The messages sit in leaves of up to `kChunkSize` under a balanced tree of nodes with up to
/// `kFanout` children each. Copying a list copies one pointer; a change makes a new list that
/// copies the one leaf it touches and the nodes above it, and shares every other node with the old
/// list, which stays as it was. So an append or an erasure costs the same in a long dialog as in a
/// short one. Each message carries a stamp that grows with every append, so the list is ordered by
/// stamp and a stamp finds its position by descending the tree. The message objects themselves are
/// shared by all lists.
class MessageList {
 public:
  using value_type = std::shared_ptr<Message>;
  using size_type = std::size_t;
  /// The position-independent key of a listed message: grows with every append.
  using Stamp = std::uint64_t;
  static constexpr size_type kChunkSize = 64;
  static constexpr size_type kFanout = 32;

 private:
  struct Node;
  using NodePtr = std::shared_ptr<const Node>;
  /// A leaf holds messages and their stamps; an inner node holds children and, for each, the
  /// number of messages up to and including it.
  struct Node {
    size_type count = 0;
    Stamp first = 0;
    std::vector<Stamp> stamps;
    std::vector<value_type> items;
    std::vector<NodePtr> children;
    std::vector<size_type> ends;
    bool isLeaf() const { return children.empty(); }
  };

 public:
  /// Walks a list leaf by leaf; valid while the list it came from (or a copy of it) lives.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = MessageList::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return leaf_->items[index_ - leafStart_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      ++index_;
      if (index_ - leafStart_ >= leafSize()) seek();
      return *this;
    }
    const_iterator operator++(int) {
      auto copy = *this;
      ++*this;
      return copy;
    }
    const_iterator& operator--() {
      --index_;
      if (index_ < leafStart_ || !leaf_) seek();
      return *this;
    }
    const_iterator operator--(int) {
      auto copy = *this;
      --*this;
      return copy;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }

   private:
    friend class MessageList;
    const_iterator(const Node* root, size_type index) : root_(root), index_(index) { seek(); }
    size_type leafSize() const { return leaf_ ? leaf_->items.size() : 0; }
    void seek();

    const Node* root_ = nullptr;
    const Node* leaf_ = nullptr;  // the leaf holding `index_`; null at the end
    size_type leafStart_ = 0;     // the index of the leaf's first message
    size_type index_ = 0;
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  /// What one list holds that an earlier list of the same dialog did not, and the reverse.
  struct Changes {
    /// The earlier list's messages that this one no longer holds, in list order.
    std::vector<value_type> removed;
    /// This list's messages appended after the earlier list was made, in list order.
    std::vector<value_type> added;
    /// The messages at a stamp both lists hold that this list holds as another object: the
    /// earlier list's, then this list's, in list order.
    std::vector<std::pair<value_type, value_type>> replaced;
  };

  MessageList() = default;
  /// A list of `messages` in order, stamped 1, 2, ...
  explicit MessageList(const std::vector<value_type>& messages);

  size_type size() const { return root_ ? root_->count : 0; }
  bool empty() const { return size() == 0; }
  /// The message at `index` (below `size()`), found in time logarithmic in the size.
  const value_type& operator[](size_type index) const;
  /// Like `[]`, but throws std::out_of_range past the end.
  const value_type& at(size_type index) const;
  const value_type& front() const { return (*this)[0]; }
  const value_type& back() const { return (*this)[size() - 1]; }

  const_iterator begin() const { return const_iterator(root_.get(), 0); }
  const_iterator end() const { return const_iterator(root_.get(), size()); }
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
  /// This list with `message` in place of the message stamped `stamp`, at the same position and
  /// stamp; copies only the path to it, every other node stays shared. The list itself when no
  /// message has that stamp. Published messages are never changed in place: a change is a new
  /// object in a new list.
  MessageList replacedAt(Stamp stamp, value_type message) const;

  /// The changes from `earlier` to this list, when this list was made from `earlier` by appends,
  /// erasures and replacements (so stamps say which messages are the same). The cost follows the
  /// number of changed leaves, not the size: parts both lists share are skipped. Absent when the
  /// two lists do not descend from one list (another dialog's, or one built anew), or when this
  /// list holds a stamp up to the last of `earlier` that `earlier` lacks.
  std::optional<Changes> changesSince(const MessageList& earlier) const;

  /// Two lists are equal when they hold the same message objects in the same order.
  friend bool operator==(const MessageList& a, const MessageList& b);

 private:
  MessageList(NodePtr root, std::uint64_t lineage) : root_(std::move(root)), lineage_(lineage) {}
  /// The leaf holding `index`, and the index within it.
  std::pair<const Node*, size_type> leafAt(size_type index) const;
  /// The number of node levels above the leaves.
  size_type height() const;
  /// The node of `height` levels above the leaves on the path to `stamp`, or null.
  const Node* nodeOnPath(Stamp stamp, size_type height) const;
  /// Adds the messages under `node` (of an earlier list) that this list lacks to the changes'
  /// `removed`, and those it holds as another object to their `replaced`.
  void collectRemoved(const NodePtr& node, size_type nodeHeight, size_type ownHeight, Changes& changes) const;

  NodePtr root_;  // null for the empty list; never holds an empty node
  // Which first append this list descends from; 0 for a list never appended to. Stamps compare
  // only between lists of one lineage: another dialog's list is stamped from 1 too.
  std::uint64_t lineage_ = 0;
};

}  // namespace wombat

#include "wombat/state/message_list.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace wombat {

// Building blocks. Nodes are never changed once a list holds them: every change below works on
// fresh copies along one path from the root.

namespace {

template <class NodeT>
void recountNode(NodeT& node) {
  if (node.isLeaf()) {
    node.count = node.items.size();
    node.first = node.stamps.empty() ? 0 : node.stamps.front();
    return;
  }
  node.ends.resize(node.children.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    total += node.children[i]->count;
    node.ends[i] = total;
  }
  node.count = total;
  node.first = node.children.front()->first;
}

/// A lineage no list has had: each list that starts from nothing gets its own.
std::uint64_t newLineage() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

/// The child of an inner node holding `index`, and the index within it.
template <class NodeT>
std::pair<std::size_t, std::size_t> childHolding(const NodeT& node, std::size_t index) {
  const auto child =
      static_cast<std::size_t>(std::upper_bound(node.ends.begin(), node.ends.end(), index) - node.ends.begin());
  return {child, index - (child == 0 ? 0 : node.ends[child - 1])};
}

/// The child of an inner node whose stamps may hold `stamp`: the last one starting at or before it.
template <class NodeT>
std::optional<std::size_t> childStartingBefore(const NodeT& node, std::uint64_t stamp) {
  const auto after = std::upper_bound(node.children.begin(), node.children.end(), stamp,
                                      [](std::uint64_t s, const auto& child) { return s < child->first; });
  if (after == node.children.begin()) return std::nullopt;
  return static_cast<std::size_t>(after - node.children.begin()) - 1;
}

}  // namespace

void MessageList::const_iterator::seek() {
  if (!root_ || index_ >= root_->count) {
    leaf_ = nullptr;
    leafStart_ = index_;
    return;
  }
  const Node* node = root_;
  size_type offset = index_;
  while (!node->isLeaf()) {
    const auto [child, within] = childHolding(*node, offset);
    node = node->children[child].get();
    offset = within;
  }
  leaf_ = node;
  leafStart_ = index_ - offset;
}

MessageList::MessageList(const std::vector<value_type>& messages) {
  std::vector<std::pair<Stamp, value_type>> stamped;
  stamped.reserve(messages.size());
  for (const auto& message : messages) stamped.emplace_back(stamped.size() + 1, message);
  *this = MessageList().appended(stamped);
}

std::pair<const MessageList::Node*, MessageList::size_type> MessageList::leafAt(size_type index) const {
  const Node* node = root_.get();
  while (!node->isLeaf()) {
    const auto [child, within] = childHolding(*node, index);
    node = node->children[child].get();
    index = within;
  }
  return {node, index};
}

const MessageList::value_type& MessageList::operator[](size_type index) const {
  const auto [leaf, offset] = leafAt(index);
  return leaf->items[offset];
}

const MessageList::value_type& MessageList::at(size_type index) const {
  if (index >= size()) throw std::out_of_range("MessageList::at");
  return (*this)[index];
}

std::vector<MessageList::value_type> MessageList::toVector() const {
  std::vector<value_type> messages;
  messages.reserve(size());
  messages.insert(messages.end(), begin(), end());
  return messages;
}

std::optional<MessageList::size_type> MessageList::positionOf(Stamp stamp) const {
  if (!root_) return std::nullopt;
  const Node* node = root_.get();
  size_type position = 0;
  while (!node->isLeaf()) {
    const auto child = childStartingBefore(*node, stamp);
    if (!child) return std::nullopt;
    if (*child > 0) position += node->ends[*child - 1];
    node = node->children[*child].get();
  }
  const auto found = std::lower_bound(node->stamps.begin(), node->stamps.end(), stamp);
  if (found == node->stamps.end() || *found != stamp) return std::nullopt;
  return position + static_cast<size_type>(found - node->stamps.begin());
}

MessageList::Stamp MessageList::stampAt(size_type index) const {
  const auto [leaf, offset] = leafAt(index);
  return leaf->stamps[offset];
}

MessageList::size_type MessageList::height() const {
  size_type levels = 0;
  for (const Node* node = root_.get(); node && !node->isLeaf(); node = node->children.front().get()) ++levels;
  return levels;
}

MessageList MessageList::appended(const std::vector<std::pair<Stamp, value_type>>& messages) const {
  if (messages.empty()) return *this;
  auto next = messages.begin();
  auto fill = [&](Node& leaf) {
    while (next != messages.end() && leaf.items.size() < kChunkSize) {
      leaf.stamps.push_back(next->first);
      leaf.items.push_back(next->second);
      ++next;
    }
    recountNode(leaf);
  };

  // Replaces the last leaf under `node` with `leaf`, copying the nodes on the way.
  struct Path {
    static NodePtr replaceLast(const NodePtr& node, NodePtr leaf) {
      if (node->isLeaf()) return leaf;
      auto copy = std::make_shared<Node>(*node);
      copy->children.back() = replaceLast(copy->children.back(), std::move(leaf));
      recountNode(*copy);
      return copy;
    }
    // Adds `leaf` after the last leaf under `node`; the second node is a new right sibling of
    // `node` when `node` is full.
    static std::pair<NodePtr, NodePtr> addLast(const NodePtr& node, NodePtr leaf) {
      NodePtr carried = std::move(leaf);
      if (!node->children.front()->isLeaf()) {
        auto [last, sibling] = addLast(node->children.back(), std::move(carried));
        auto copy = std::make_shared<Node>(*node);
        copy->children.back() = std::move(last);
        recountNode(*copy);
        if (!sibling) return {copy, nullptr};
        return withChild(copy, std::move(sibling));
      }
      return withChild(node, std::move(carried));
    }
    static std::pair<NodePtr, NodePtr> withChild(const NodePtr& node, NodePtr child) {
      if (node->children.size() < kFanout) {
        auto copy = std::make_shared<Node>(*node);
        copy->children.push_back(std::move(child));
        recountNode(*copy);
        return {copy, nullptr};
      }
      auto sibling = std::make_shared<Node>();
      sibling->children.push_back(std::move(child));
      recountNode(*sibling);
      return {node, sibling};
    }
  };

  NodePtr root = root_;
  if (root) {
    // The last leaf is copied and filled up.
    const Node* last = root.get();
    while (!last->isLeaf()) last = last->children.back().get();
    if (last->items.size() < kChunkSize) {
      auto leaf = std::make_shared<Node>(*last);
      fill(*leaf);
      root = Path::replaceLast(root, std::move(leaf));
    }
  }
  while (next != messages.end()) {
    auto leaf = std::make_shared<Node>();
    leaf->stamps.reserve(kChunkSize);
    leaf->items.reserve(kChunkSize);
    fill(*leaf);
    if (!root) {
      root = std::move(leaf);
    } else if (root->isLeaf()) {
      auto top = std::make_shared<Node>();
      top->children = {root, std::move(leaf)};
      recountNode(*top);
      root = std::move(top);
    } else {
      auto [node, sibling] = Path::addLast(root, std::move(leaf));
      if (sibling) {
        auto top = std::make_shared<Node>();
        top->children = {std::move(node), std::move(sibling)};
        recountNode(*top);
        root = std::move(top);
      } else {
        root = std::move(node);
      }
    }
  }
  return MessageList(std::move(root), lineage_ ? lineage_ : newLineage());
}

MessageList MessageList::erased(size_type index) const {
  if (index >= size()) return *this;
  // Returns `node` without the message at `index`, null when nothing is left of it.
  struct Path {
    static NodePtr erase(const Node& node, size_type index) {
      auto copy = std::make_shared<Node>();
      if (node.isLeaf()) {
        if (node.items.size() == 1) return nullptr;
        copy->stamps = node.stamps;
        copy->items = node.items;
        copy->stamps.erase(copy->stamps.begin() + static_cast<std::ptrdiff_t>(index));
        copy->items.erase(copy->items.begin() + static_cast<std::ptrdiff_t>(index));
        recountNode(*copy);
        return copy;
      }
      const auto [child, within] = childHolding(node, index);
      auto changed = erase(*node.children[child], within);
      copy->children = node.children;
      if (!changed) {
        if (copy->children.size() == 1) return nullptr;
        copy->children.erase(copy->children.begin() + static_cast<std::ptrdiff_t>(child));
      } else {
        copy->children[child] = changed;
        // Removals leave small leaves behind; one that fits into its successor joins it, so the
        // tree does not fill up with near-empty leaves.
        if (changed->isLeaf() && changed->items.size() <= kChunkSize / 4 && child + 1 < copy->children.size() &&
            changed->items.size() + copy->children[child + 1]->items.size() <= kChunkSize) {
          auto joined = std::make_shared<Node>(*changed);
          const Node& successor = *copy->children[child + 1];
          joined->stamps.insert(joined->stamps.end(), successor.stamps.begin(), successor.stamps.end());
          joined->items.insert(joined->items.end(), successor.items.begin(), successor.items.end());
          recountNode(*joined);
          copy->children[child] = std::move(joined);
          copy->children.erase(copy->children.begin() + static_cast<std::ptrdiff_t>(child) + 1);
        }
      }
      recountNode(*copy);
      return copy;
    }
  };
  NodePtr root = Path::erase(*root_, index);
  // A root with one child gives way to that child.
  while (root && !root->isLeaf() && root->children.size() == 1) root = root->children.front();
  return MessageList(std::move(root), lineage_);
}

const MessageList::Node* MessageList::nodeOnPath(Stamp stamp, size_type levels) const {
  const Node* node = root_.get();
  for (size_type above = height(); node && above > levels; --above) {
    const auto child = childStartingBefore(*node, stamp);
    node = child ? node->children[*child].get() : nullptr;
  }
  return node;
}

void MessageList::collectRemoved(const NodePtr& node, size_type nodeHeight, size_type ownHeight,
                                 Changes& changes) const {
  // A node this list holds at the same place holds the same messages.
  if (nodeHeight <= ownHeight && nodeOnPath(node->first, nodeHeight) == node.get()) return;
  if (node->isLeaf()) {
    for (size_type i = 0; i < node->items.size(); ++i) {
      const auto position = positionOf(node->stamps[i]);
      if (!position) {
        changes.removed.push_back(node->items[i]);
      } else if (const auto& here = (*this)[*position]; here != node->items[i]) {
        changes.replaced.emplace_back(node->items[i], here);
      }
    }
    return;
  }
  for (const auto& child : node->children) collectRemoved(child, nodeHeight - 1, ownHeight, changes);
}

std::optional<MessageList::Changes> MessageList::changesSince(const MessageList& earlier) const {
  Changes changes;
  if (root_ == earlier.root_) return changes;
  if (lineage_ && earlier.lineage_ && lineage_ != earlier.lineage_) return std::nullopt;
  if (earlier.root_) collectRemoved(earlier.root_, earlier.height(), height(), changes);
  // Appended messages are the ones stamped after the earlier list's last.
  const Stamp last = earlier.empty() ? 0 : earlier.stampAt(earlier.size() - 1);
  size_type kept = size();
  if (root_) {
    // The first position stamped after `last`, by descent.
    const Node* node = root_.get();
    size_type position = 0;
    while (!node->isLeaf()) {
      const auto child = childStartingBefore(*node, last);
      const size_type chosen = child ? *child : 0;
      if (chosen > 0) position += node->ends[chosen - 1];
      node = node->children[chosen].get();
    }
    kept = position + static_cast<size_type>(std::upper_bound(node->stamps.begin(), node->stamps.end(), last) -
                                             node->stamps.begin());
  }
  // Everything before `kept` must have been in the earlier list.
  if (kept != earlier.size() - changes.removed.size()) return std::nullopt;
  changes.added.assign(const_iterator(root_.get(), kept), end());
  return changes;
}

MessageList MessageList::replacedAt(Stamp stamp, value_type message) const {
  struct Path {
    // The node with the message stamped `stamp` replaced, or null when none is.
    static NodePtr replace(const Node& node, Stamp stamp, value_type& message) {
      if (node.isLeaf()) {
        const auto found = std::lower_bound(node.stamps.begin(), node.stamps.end(), stamp);
        if (found == node.stamps.end() || *found != stamp) return nullptr;
        auto copy = std::make_shared<Node>(node);
        copy->items[static_cast<size_type>(found - node.stamps.begin())] = std::move(message);
        return copy;
      }
      const auto child = childStartingBefore(node, stamp);
      if (!child) return nullptr;
      auto changed = replace(*node.children[*child], stamp, message);
      if (!changed) return nullptr;
      auto copy = std::make_shared<Node>(node);
      copy->children[*child] = std::move(changed);
      return copy;
    }
  };
  if (!root_) return *this;
  auto root = Path::replace(*root_, stamp, message);
  return root ? MessageList(std::move(root), lineage_) : *this;
}

bool operator==(const MessageList& a, const MessageList& b) {
  if (a.root_ == b.root_) return true;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace wombat

#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wombat/model/message_entity.h"

namespace wombat {

/// The messages a chat page shows, in the order they were given to it, with the lookups that
/// comparing a new list with the page needs: by id, by random id, and by (random id, type). Each
/// lookup and each removal costs the same in a chat of 100,000 messages as in one of ten, so a
/// change to the list costs what the change is, not what the chat is. The keys are read when a
/// message is added; the page's own changes to a shown message (its status, its meta data) keep
/// them.
class DisplayedMessages {
 public:
  using value_type = std::shared_ptr<MessageEntity>;
  /// The place of a shown message in the page's order: grows with every addition.
  using Position = std::uint64_t;

 private:
  struct Entry {
    value_type message;
    std::string id;
    std::int64_t randomId = 0;
    std::string type;
  };
  using Entries = std::map<Position, Entry>;

 public:
  /// Walks the shown messages in page order.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = DisplayedMessages::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return it_->second.message; }
    pointer operator->() const { return &it_->second.message; }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(it_++); }
    const_iterator& operator--() {
      --it_;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(it_--); }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }

   private:
    friend class DisplayedMessages;
    explicit const_iterator(Entries::const_iterator it) : it_(it) {}
    Entries::const_iterator it_;
  };

  DisplayedMessages() = default;
  DisplayedMessages(std::initializer_list<value_type> messages);
  DisplayedMessages& operator=(std::initializer_list<value_type> messages);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return const_iterator(entries_.begin()); }
  const_iterator end() const { return const_iterator(entries_.end()); }
  const value_type& front() const { return entries_.begin()->second.message; }
  const value_type& back() const { return std::prev(entries_.end())->second.message; }
  /// The message at `index` in page order; walks from the front (for checks, not for the diff).
  const value_type& operator[](std::size_t index) const;

  /// Shows `message` after every shown one; returns its position.
  Position push_back(value_type message);
  void clear();

  /// The first shown message with `id`, or null.
  value_type firstWithId(const std::string& id) const;
  /// The displayed counterpart of `message`: the first shown message, in page order, that has
  /// `message`'s non-zero random id and its type, or its id. Null when none has.
  value_type counterpart(const MessageEntity& message) const;
  /// The positions of the shown messages with `id` or with the non-zero `randomId`, in page order.
  std::vector<Position> positionsWith(const std::string& id, std::int64_t randomId) const;
  /// The shown message at `position`, or null when none is shown there.
  value_type at(Position position) const;
  /// Stops showing every message with `id`.
  void eraseId(const std::string& id);
  /// Stops showing the message at `position`.
  void erase(Position position);

 private:
  template <class Key>
  using Index = std::unordered_map<Key, std::vector<Position>>;  // positions ascending
  struct PairHash {
    std::size_t operator()(const std::pair<std::int64_t, std::string>& key) const {
      return std::hash<std::string>()(key.second) ^ (std::hash<std::int64_t>()(key.first) * 0x9e3779b97f4a7c15ULL);
    }
  };

  Entries entries_;
  Position next_ = 1;
  Index<std::string> byId_;
  Index<std::int64_t> byRandomId_;
  std::unordered_map<std::pair<std::int64_t, std::string>, std::vector<Position>, PairHash> byRandomIdAndType_;
};

}  // namespace wombat

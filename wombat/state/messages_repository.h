#pragma once

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_map.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wombat/model/message.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/state/message_list.h"

namespace wombat {

/// Messages handed to a dialog's list together, such as a page of history.
using MessagePage = std::vector<std::shared_ptr<Message>>;

/// The in-memory messages of one dialog, in order of arrival on this device. Every change
/// publishes the whole list as a new immutable snapshot; a change costs about the same at ten
/// messages as at ten thousand.
class MessagesRepository {
 public:
  explicit MessagesRepository(std::string dialogId);
  MessagesRepository(const MessagesRepository&) = delete;
  MessagesRepository& operator=(const MessagesRepository&) = delete;

  /// Appends `message` unless one with its id is listed; publishes the list either way.
  void add(const std::shared_ptr<Message>& message);
  /// Removes every message with `old`'s id, appends `replacement` at the end, publishes the list.
  void replace(const std::shared_ptr<Message>& old, const std::shared_ptr<Message>& replacement);
  /// Appends each of `page` whose id is not in the current list (two new ones with one id are
  /// both kept) and publishes the list, also when nothing was kept.
  void addPage(const MessagePage& page);
  /// Whether a message with `id` is listed.
  bool contains(const std::string& id) const { return ids_.count(id) > 0; }
  /// The first listed message with `message`'s id, or with its non-zero random id and its type;
  /// null when none matches. Looks up an index, never walks the list.
  std::shared_ptr<Message> find(const Message& message) const;
  /// Replaces the message that `find` matches with `message`, or appends `message` when none does.
  void merge(const std::shared_ptr<Message>& message);
  /// Marks every listed message read and publishes the list. Published messages never change:
  /// each unread one is replaced by a read copy at its place. Costs what is unread, not the dialog.
  void markAllRead();
  /// Empties the list and publishes it.
  void clear();

  /// The dialog's messages; replays the latest list.
  rx::ReadOnlyCell<MessageList> messages() const { return messages_.readOnly(); }
  const std::string& dialogId() const { return dialogId_; }

 private:
  // Ascending, so in list order; nearly always one, which is kept inline.
  using Stamps = boost::container::small_vector<MessageList::Stamp, 1>;

  void publish(MessageList list);
  void count(const Message& message, MessageList::Stamp stamp);
  void uncount(const Message& message, MessageList::Stamp stamp);

  std::string dialogId_;
  // The list last published. Lists are immutable, so observers that keep one, or that change the
  // repository while it is being delivered, never see it change under them.
  MessageList current_;
  rx::Cell<MessageList> messages_;
  MessageList::Stamp nextStamp_ = 1;
  // The stamps of the listed messages under each id, and under each (random id, type) of those
  // whose random id is not 0: membership and lookups need no walk of the list. The id index is
  // an open-addressing table with key and stamps in the slot: in a long dialog a lookup that
  // chased a node and a vector missed the cache two more times.
  boost::unordered_flat_map<std::string, Stamps> ids_;
  std::map<std::pair<std::int64_t, std::string>, Stamps> randomIds_;
  // The stamps of the listed messages not yet read, ascending: marking a long dialog read touches
  // only these.
  std::vector<MessageList::Stamp> unread_;
};

}  // namespace wombat

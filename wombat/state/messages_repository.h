#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "wombat/model/message.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"

namespace wombat {

/// A dialog's messages, shared: every list holds the same message objects.
using MessageList = std::vector<std::shared_ptr<Message>>;

/// The in-memory messages of one dialog, in order of arrival on this device.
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
  void addPage(const MessageList& page);
  /// Whether a message with `id` is listed.
  bool contains(const std::string& id) const { return ids_.count(id) > 0; }
  /// The first listed message with `message`'s id, or with its non-zero random id and its type;
  /// null when none matches. Answers a miss without walking the list.
  std::shared_ptr<Message> find(const Message& message) const;
  /// Replaces the message that `find` matches with `message`, or appends `message` when none does.
  void merge(const std::shared_ptr<Message>& message);
  /// Marks every listed message read, in place (the lists share them), and publishes the list.
  void markAllRead();

  /// The dialog's messages; replays the latest list. Publishing into it is allowed.
  const rx::Cell<MessageList>& messages() const { return messages_; }
  const std::string& dialogId() const { return dialogId_; }

 private:
  /// The current list, to be changed before it is published: in place, or a copy of it while it
  /// is being published (its observers hold it; one of them is changing the repository).
  MessageList& editable();
  /// Publishes the current list.
  void publishCurrent();
  void reindex(const MessageList& list);
  void count(const Message& message);
  void uncount(const Message& message);

  rx::Cell<MessageList> messages_;
  rx::DisposeBag disposeBag_;
  std::string dialogId_;
  // The list last published, kept here so that a change is one append or removal in place, not a
  // copy of the cell's value first. The cell keeps a copy of its own for replaying.
  std::shared_ptr<MessageList> current_ = std::make_shared<MessageList>();
  int publishing_ = 0;  // nesting depth of publications of `current_`
  // How many listed messages carry each id, so membership needs no walk of the list. Kept in
  // step with the cell also when someone else publishes into it.
  std::unordered_map<std::string, std::size_t> ids_;
  // The same for (random id, type) of the messages whose random id is not 0.
  std::map<std::pair<std::int64_t, std::string>, std::size_t> randomIds_;
};

}  // namespace wombat

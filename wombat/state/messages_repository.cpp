/*
 * Keeps one dialog's messages as an immutable list, with indexes from ids, and from random ids
 * with their type, to the stamps of listed messages. Each new entry takes the next stamp, which
 * stays its own while positions shift. A change updates the indexes through `count` and `uncount`
 * first and publishes last, because observers may query or change the repository during the
 * publication.
 */
#include "wombat/state/messages_repository.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"

namespace wombat {
namespace {

template <class Stamps>
void removeStamp(Stamps& stamps, MessageList::Stamp stamp) {
  const auto it = std::lower_bound(stamps.begin(), stamps.end(), stamp);
  if (it != stamps.end() && *it == stamp) stamps.erase(it);
}

}  // namespace

MessagesRepository::MessagesRepository(std::string dialogId)
    : dialogId_(std::move(dialogId)), messages_(MessageList()) {}

void MessagesRepository::count(const Message& message, MessageList::Stamp stamp) {
  ids_[message.id].push_back(stamp);
  // Random id 0 is left out; otherwise messages carrying it would match one another by type alone.
  if (message.randomId != 0) randomIds_[{message.randomId, message.type}].push_back(stamp);
  if (!message.read) unread_.push_back(stamp);  // stamps only grow, so it stays sorted
}

// The message must still have the id, random id and type it was counted with, or its stamps stay
// behind in the indexes.
void MessagesRepository::uncount(const Message& message, MessageList::Stamp stamp) {
  if (!message.read) removeStamp(unread_, stamp);
  if (auto it = ids_.find(message.id); it != ids_.end()) {
    removeStamp(it->second, stamp);
    // An emptied entry must go: `contains` looks only at the key, and `find` reads the first stamp
    // without checking for one.
    if (it->second.empty()) ids_.erase(it);
  }
  if (message.randomId == 0) return;
  if (auto it = randomIds_.find({message.randomId, message.type}); it != randomIds_.end()) {
    removeStamp(it->second, stamp);
    if (it->second.empty()) randomIds_.erase(it);
  }
}

std::shared_ptr<Message> MessagesRepository::find(const Message& message) const {
  WOMBAT_ASSERT_MAIN();
  // The first in list order of either match is the one with the smaller stamp.
  std::optional<MessageList::Stamp> first;
  if (auto it = ids_.find(message.id); it != ids_.end()) first = it->second.front();
  if (message.randomId != 0) {
    if (auto it = randomIds_.find({message.randomId, message.type}); it != randomIds_.end()) {
      // For example, stamp 5 by id and stamp 2 by random id give the message with stamp 2.
      first = first ? std::min(*first, it->second.front()) : it->second.front();
    }
  }
  if (!first) return nullptr;
  const auto position = current_.positionOf(*first);
  return position ? current_[*position] : nullptr;
}

void MessagesRepository::merge(const std::shared_ptr<Message>& message) {
  WOMBAT_ASSERT_MAIN();
  if (!message) return;
  if (auto listed = find(*message)) {
    // Passes the listed message, whose id may differ from the new one's when only the random id
    // matched.
    replace(listed, message);
  } else {
    add(message);
  }
}

void MessagesRepository::markAllRead() {
  WOMBAT_ASSERT_MAIN();
  // Observers may hold the messages of the list published before: they get read copies instead.
  MessageList list = current_;
  for (const auto stamp : unread_) {
    const auto position = list.positionOf(stamp);
    if (!position || !list[*position]) continue;
    auto read = std::make_shared<Message>(*list[*position]);
    read->read = true;
    list = list.replacedAt(stamp, std::move(read));
  }
  // The copies keep their stamps, ids and random ids, so the other indexes remain valid.
  unread_.clear();
  publish(std::move(list));
}

void MessagesRepository::clear() {
  WOMBAT_ASSERT_MAIN();
  ids_.clear();
  randomIds_.clear();
  unread_.clear();
  // `nextStamp_` is not reset, so later messages never reuse a stamp of the emptied list.
  publish(MessageList());
}

void MessagesRepository::publish(MessageList list) {
  current_ = std::move(list);
  messages_.accept(current_);
}

void MessagesRepository::add(const std::shared_ptr<Message>& message) {
  WOMBAT_ASSERT_MAIN();
  if (message && !contains(message->id)) {
    const auto stamp = nextStamp_++;
    count(*message, stamp);
    publish(current_.appended({{stamp, message}}));
    return;
  }
  publish(current_);
}

void MessagesRepository::replace(const std::shared_ptr<Message>& old, const std::shared_ptr<Message>& replacement) {
  WOMBAT_ASSERT_MAIN();
  MessageList list = current_;
  if (old) {
    const auto counted = ids_.find(old->id);
    // Copied because `uncount` shortens the entry and finally erases it during the loop.
    const Stamps stamps = counted == ids_.end() ? Stamps() : counted->second;  // `old` may be one of the removed
    for (const auto stamp : stamps) {
      const auto position = list.positionOf(stamp);
      if (!position) continue;
      // Uses the listed message, since one sharing the id with `old` may have another random id,
      // type or read state.
      if (const auto& listed = list[*position]) uncount(*listed, stamp);
      list = list.erased(*position);
    }
  }
  // The replacement's id is not checked against the list, so it can stand there twice. Without a
  // replacement, this is a plain removal.
  if (replacement) {
    const auto stamp = nextStamp_++;
    count(*replacement, stamp);
    list = list.appended({{stamp, replacement}});
  }
  publish(std::move(list));
}

void MessagesRepository::addPage(const MessagePage& page) {
  WOMBAT_ASSERT_MAIN();
  std::vector<std::pair<MessageList::Stamp, std::shared_ptr<Message>>> kept;
  for (const auto& message : page) {
    if (message && !contains(message->id)) kept.emplace_back(nextStamp_++, message);
  }
  // Counted after the walk: two new messages with one id are both kept.
  ids_.reserve(ids_.size() + kept.size());
  for (const auto& [stamp, message] : kept) count(*message, stamp);
  publish(current_.appended(kept));
}

}  // namespace wombat

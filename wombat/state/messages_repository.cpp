#include "wombat/state/messages_repository.h"

#include <algorithm>

namespace wombat {

MessagesRepository::MessagesRepository(std::string dialogId) : messages_(MessageList{}), dialogId_(std::move(dialogId)) {
  // Lists published from outside (the dialog-opening chain empties a list) become the current
  // list and rebuild the index. This observer comes first, so it is in step before any other
  // observer can change the repository.
  messages_.asObservable()
      .subscribe([this](const MessageList& list) {
        if (&list == current_.get()) return;  // our own publication
        current_ = std::make_shared<MessageList>(list);
        reindex(list);
      })
      .disposed(disposeBag_);
}

void MessagesRepository::count(const Message& message) {
  ++ids_[message.id];
  if (message.randomId != 0) ++randomIds_[{message.randomId, message.type}];
}

void MessagesRepository::uncount(const Message& message) {
  if (auto it = ids_.find(message.id); it != ids_.end() && --it->second == 0) ids_.erase(it);
  if (message.randomId == 0) return;
  if (auto it = randomIds_.find({message.randomId, message.type}); it != randomIds_.end() && --it->second == 0) {
    randomIds_.erase(it);
  }
}

void MessagesRepository::reindex(const MessageList& list) {
  ids_.clear();
  randomIds_.clear();
  ids_.reserve(list.size());
  for (const auto& message : list) {
    if (message) count(*message);
  }
}

std::shared_ptr<Message> MessagesRepository::find(const Message& message) const {
  const auto idIt = ids_.find(message.id);
  const std::size_t byId = idIt == ids_.end() ? 0 : idIt->second;
  std::size_t byRandomId = 0;
  if (message.randomId != 0) {
    const auto randomIt = randomIds_.find({message.randomId, message.type});
    byRandomId = randomIt == randomIds_.end() ? 0 : randomIt->second;
  }
  if (byId == 0 && byRandomId == 0) return nullptr;
  auto matches = [&](const std::shared_ptr<Message>& listed) {
    return listed && (listed->id == message.id ||
                      (listed->randomId != 0 && listed->randomId == message.randomId && listed->type == message.type));
  };
  const MessageList& list = *current_;
  if (byId + byRandomId == 1) {
    // Exactly one listed message matches, so it is also the first: look from the end, where the
    // messages that change (echoes of recent replies, edits) usually are.
    const auto found = std::find_if(list.rbegin(), list.rend(), matches);
    return found == list.rend() ? nullptr : *found;
  }
  // Several match; the first one in list order wins.
  const auto found = std::find_if(list.begin(), list.end(), matches);
  return found == list.end() ? nullptr : *found;
}

void MessagesRepository::merge(const std::shared_ptr<Message>& message) {
  if (!message) return;
  if (auto listed = find(*message)) {
    replace(listed, message);
  } else {
    add(message);
  }
}

void MessagesRepository::markAllRead() {
  for (const auto& message : *current_) {
    if (message && !message->read) message->read = true;
  }
  publishCurrent();
}

MessageList& MessagesRepository::editable() {
  if (publishing_ > 0) current_ = std::make_shared<MessageList>(*current_);
  return *current_;
}

void MessagesRepository::publishCurrent() {
  // Held here: an observer that changes the repository replaces `current_`, while the observers
  // after it are still handed this list.
  const std::shared_ptr<MessageList> published = current_;
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(publishing_);
  messages_.accept(*published);
}

void MessagesRepository::add(const std::shared_ptr<Message>& message) {
  if (message && !contains(message->id)) {
    editable().push_back(message);
    count(*message);
  }
  publishCurrent();
}

void MessagesRepository::replace(const std::shared_ptr<Message>& old, const std::shared_ptr<Message>& replacement) {
  MessageList& list = editable();
  if (old) {
    // The index tells how many carry the id; they are looked for from the end, where the
    // messages that change usually are, and the walk stops at the last of them.
    const auto counted = ids_.find(old->id);
    std::size_t remaining = counted == ids_.end() ? 0 : counted->second;
    const std::string id = old->id;  // `old` may be one of the removed
    for (std::size_t i = list.size(); i-- > 0 && remaining > 0;) {
      if (!list[i] || list[i]->id != id) continue;
      uncount(*list[i]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      --remaining;
    }
  }
  if (replacement) {
    list.push_back(replacement);
    count(*replacement);
  }
  publishCurrent();
}

void MessagesRepository::addPage(const MessageList& page) {
  MessageList& list = editable();
  const std::size_t before = list.size();
  for (const auto& message : page) {
    if (message && !contains(message->id)) list.push_back(message);
  }
  // Counted after the walk: two new messages with one id are both kept.
  for (std::size_t i = before; i < list.size(); ++i) count(*list[i]);
  publishCurrent();
}

}  // namespace wombat

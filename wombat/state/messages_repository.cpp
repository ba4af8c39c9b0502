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
  const bool byId = ids_.count(message.id) > 0;
  const bool byRandomId = message.randomId != 0 && randomIds_.count({message.randomId, message.type}) > 0;
  if (!byId && !byRandomId) return nullptr;
  // A match exists; the first one in list order wins.
  for (const auto& listed : *current_) {
    if (!listed) continue;
    if (listed->id == message.id || (listed->randomId != 0 && listed->randomId == message.randomId && listed->type == message.type)) {
      return listed;
    }
  }
  return nullptr;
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
  if (old && contains(old->id)) {
    std::erase_if(list, [&](const std::shared_ptr<Message>& m) {
      if (!m || m->id != old->id) return false;
      uncount(*m);
      return true;
    });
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

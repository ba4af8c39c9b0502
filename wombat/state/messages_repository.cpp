#include "wombat/state/messages_repository.h"

#include <algorithm>

namespace wombat {

MessagesRepository::MessagesRepository(std::string dialogId) : messages_(MessageList{}), dialogId_(std::move(dialogId)) {
  // Lists published from outside (the dialog-opening chain empties a list) rebuild the index.
  messages_.asObservable()
      .subscribe([this](const MessageList& list) {
        if (!publishing_) reindex(list);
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
  for (const auto& listed : messages_.value()) {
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

void MessagesRepository::publish(MessageList list) {
  publishing_ = true;
  messages_.accept(list);
  publishing_ = false;
}

void MessagesRepository::add(const std::shared_ptr<Message>& message) {
  MessageList list = messages_.value();
  if (message && !contains(message->id)) {
    list.push_back(message);
    count(*message);
  }
  publish(std::move(list));
}

void MessagesRepository::replace(const std::shared_ptr<Message>& old, const std::shared_ptr<Message>& replacement) {
  MessageList list = messages_.value();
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
  publish(std::move(list));
}

void MessagesRepository::addPage(const MessageList& page) {
  MessageList list = messages_.value();
  const std::size_t before = list.size();
  for (const auto& message : page) {
    if (message && !contains(message->id)) list.push_back(message);
  }
  // Counted after the walk: two new messages with one id are both kept.
  for (std::size_t i = before; i < list.size(); ++i) count(*list[i]);
  publish(std::move(list));
}

}  // namespace wombat

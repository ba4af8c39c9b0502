#include "wombat/webscreens/chat/chat_page_list_follower.h"

#include "wombat/webscreens/messages/message_entity_conversion.h"

namespace wombat {

namespace {

template <class Messages>
std::vector<std::shared_ptr<MessageEntity>> entitiesOf(const Messages& messages) {
  std::vector<std::shared_ptr<MessageEntity>> made;
  made.reserve(messages.size());
  for (const auto& message : messages) {
    if (message) made.push_back(makeEntity(*message, "", ""));
  }
  return made;
}

}  // namespace

void ChatPageListFollower::show(const MessageList& list) {
  auto presenter = presenter_.lock();
  if (!presenter || list.empty()) return;
  auto changes = given_ ? list.changesSince(*given_) : std::nullopt;
  if (changes) {
    std::vector<MessageEntityReplacement> replaced;
    replaced.reserve(changes->replaced.size());
    for (const auto& [before, after] : changes->replaced) {
      if (before && after) replaced.push_back({makeEntity(*before, "", ""), makeEntity(*after, "", "")});
    }
    presenter->applyChanges(entitiesOf(changes->removed), entitiesOf(changes->added), replaced);
  } else {
    presenter->update(entitiesOf(list));
  }
  given_ = list;
}

}  // namespace wombat

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/model/message.h"
#include "wombat/model/message_entity.h"
#include "wombat/platform/rx/observable.h"

namespace wombat {

/// The display form of `message` for the chat page: its fields with `status`, and its attachments
/// JSON read as attachment records, each with `attachmentStatus`. A JSON that is no list of
/// complete attachment objects (one bad element is enough) gives no attachments. The message's
/// expiry time and actions are dropped. Never fails; `message` is not changed.
std::shared_ptr<MessageEntity> makeEntity(const Message& message, const std::string& attachmentStatus,
                                          const std::string& status);

/// One value, then completion: the entities of `messages` in order, with empty statuses. The
/// conversion runs on subscription.
rx::Observable<std::vector<std::shared_ptr<MessageEntity>>> makeEntities(
    std::vector<std::shared_ptr<Message>> messages);

}  // namespace wombat

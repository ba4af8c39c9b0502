#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/api/message_target.h"
#include "wombat/api/record_payload_names.h"
#include "wombat/api/wombat_service.h"
#include "wombat/model/message.h"
#include "wombat/model/wb_response.h"
#include "wombat/model/wb_result.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/single.h"

namespace wombat {

/// The messages area: a dialog's messages page by page backwards, meta data, delete and edit.
/// Every call is cold and sends through the service's provider, which the request holds weakly.
class MessageService : public WombatService<MessageTarget> {
 public:
  using WombatService::WombatService;

  /// The messages of a dialog before `withPosition` (not included); the newest page without one.
  rx::Observable<WBResult<WBResponse<std::vector<std::shared_ptr<Message>>>>> getMessages(
      std::string withDialogId, std::optional<std::string> withPosition) const;
  /// Changes a message's meta data.
  rx::Observable<WBResult<WBResponse<JsonValue>>> updateMessage(std::string withMessageId, std::string withMeta) const;
  /// Deletes a message; the argument is the message's id.
  rx::Single<JsonValue> deleteMessage(std::string withDialogId) const;
  /// Replaces a message's text.
  rx::Single<JsonValue> editMessage(std::string withMessageId, std::string andBody) const;

  /// `getMessages` through `service`'s provider, held weakly: nothing is sent once it is gone.
  static rx::Observable<WBResult<WBResponse<std::vector<std::shared_ptr<Message>>>>> getMessagesRequest(
      std::string conversationId, std::optional<std::string> position, const std::shared_ptr<MessageService>& service);
};

}  // namespace wombat

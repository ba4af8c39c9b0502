/*
 * Wraps the arguments of a message call in a MessageTarget and passes it to the provider inherited
 * from WombatService. Reads and meta-data changes come back as an Observable of WBResult, deletes
 * and edits as a Single of plain JSON. Nothing is checked here: empty texts go on to the target as
 * they are.
 */
#include "wombat/api/message_service.h"

#include "wombat/platform/rx/single.h"

namespace wombat {

using MessagesResult = WBResult<WBResponse<std::vector<std::shared_ptr<Message>>>>;

rx::Observable<MessagesResult> MessageService::getMessages(std::string withDialogId,
                                                           std::optional<std::string> withPosition) const {
  // A missing position stays std::nullopt, which the target turns into a request without paging
  // parameters.
  return provider_->request<std::vector<std::shared_ptr<Message>>>(
      MessageTarget{MessageTarget::GetMessages{std::move(withDialogId), std::move(withPosition)}});
}

rx::Observable<WBResult<WBResponse<JsonValue>>> MessageService::updateMessage(std::string withMessageId,
                                                                              std::string withMeta) const {
  return provider_->request<JsonValue>(
      MessageTarget{MessageTarget::UpdateMessage{std::move(withMessageId), std::move(withMeta)}});
}

rx::Single<JsonValue> MessageService::deleteMessage(std::string withDialogId) const {
  return provider_->requestSingle<JsonValue>(MessageTarget{MessageTarget::DeleteMessage{std::move(withDialogId)}});
}

rx::Single<JsonValue> MessageService::editMessage(std::string withMessageId, std::string andBody) const {
  return provider_->requestSingle<JsonValue>(
      MessageTarget{MessageTarget::EditMessage{std::move(withMessageId), std::move(andBody)}});
}

rx::Observable<MessagesResult> MessageService::getMessagesRequest(std::string conversationId,
                                                                  std::optional<std::string> position,
                                                                  const std::shared_ptr<MessageService>& service) {
  // Dereferences `service` at once, so it must not be null. The pointer is not kept here, so the
  // caller must hold the service until the request has gone out.
  return service->getMessages(std::move(conversationId), std::move(position));
}

}  // namespace wombat

#include "wombat/realtime/service_mark_read_actions.h"

#include "wombat/api/conversation_service.h"

namespace wombat {

ServiceMarkReadActions::ServiceMarkReadActions(SettingsSupplier settings, std::shared_ptr<DialogRepository> dialogs,
                                               std::shared_ptr<MessagesManager> messages, http::HttpClient& client)
    : settings_(std::move(settings)), dialogs_(std::move(dialogs)), messages_(std::move(messages)), client_(&client) {}

rx::Observable<rx::Unit> ServiceMarkReadActions::markReadRequest(const std::string& dialogId) {
  using Result = WBResult<WBResponse<std::optional<JsonValue>>>;
  return rx::Observable<rx::Unit>::deferred([supplier = settings_, client = client_, dialogId] {
    auto settings = supplier ? supplier() : nullptr;
    if (!settings) return rx::Observable<rx::Unit>::empty();
    auto service = std::make_shared<ConversationService>(std::move(settings), *client);
    // The stream owns the service it made: the mapping holds it until the stream ends. Without
    // it the service would be gone before the request is subscribed, which sends nothing.
    return service->markRead(dialogId).map([service](const Result&) { return rx::Unit{}; });
  });
}

void ServiceMarkReadActions::markDialogRead(const std::string& dialogId) {
  if (dialogs_) dialogs_->markRead(dialogId);
}

void ServiceMarkReadActions::markAllMessagesRead(const std::string& dialogId) {
  if (messages_) messages_->markAllRead(dialogId).subscribe().detach();
}

}  // namespace wombat

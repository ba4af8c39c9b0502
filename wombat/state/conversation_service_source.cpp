/*
 * Turns the API service's wrapped results into the plain pages and optional dialogs that the
 * loading code consumes. A result holding a response is unpacked, and an error result becomes a
 * value as well, so an API error travels as data while a stream error passes through `map`
 * untouched. Without a service, both requests complete at once with no value.
 */
#include "wombat/state/conversation_service_source.h"

namespace wombat {

std::shared_ptr<ConversationServiceSource> ConversationServiceSource::make(std::shared_ptr<NetworkSettings> settings,
                                                                           http::HttpClient& client) {
  if (!settings) return nullptr;
  return std::make_shared<ConversationServiceSource>(
      std::make_shared<ConversationService>(std::move(settings), client));
}

ConversationServiceSource::ConversationServiceSource(std::shared_ptr<ConversationService> service)
    : service_(std::move(service)) {}

rx::Observable<ConversationsSource::Page> ConversationServiceSource::getDialogs(const std::string& after) {
  if (!service_) return rx::Observable<Page>::empty();
  using Result = WBResult<WBResponse<std::vector<Dialog>>>;
  // The mapping holds the service, and the subscription holds the mapping until the answer.
  return service_->getDialogs(after).map([service = service_](const Result& result) {
    Page page;
    // An error result leaves the page at its defaults: `success` false, status 0, no cursor and no
    // dialogs.
    if (const auto* response = result.successValue()) {
      page.success = true;
      page.status = response->meta.status;
      page.nextAfter = response->meta.nextAfter;
      page.dialogs = response->data;
    }
    return page;
  });
}

rx::Observable<std::optional<Dialog>> ConversationServiceSource::get(const std::string& dialogId) {
  if (!service_) return rx::Observable<std::optional<Dialog>>::empty();
  using Result = WBResult<WBResponse<Dialog>>;
  return service_->get(dialogId).map([service = service_](const Result& result) -> std::optional<Dialog> {
    if (const auto* response = result.successValue()) return response->data;
    return std::nullopt;
  });
}

}  // namespace wombat

/*
 * Connects the chat's repositories to the message service for paging and read marking. A page load
 * takes its start from the paging position in the current-state repository, files the answer in
 * the message lists and writes the next position back, so that the next subscription goes on from
 * there. Read marking only assembles its actions here and hands over to the form that takes them.
 */
#include "wombat/webscreens/messages/message_paging.h"

#include <stdexcept>

#include "wombat/platform/rx/combine.h"
#include "wombat/realtime/mark_dialog_as_read.h"
#include "wombat/realtime/service_mark_read_actions.h"
#include "wombat/sdk/sdk_app.h"

namespace wombat {

// The settings are read once, so a later change in `app` does not reach the context. The client
// and property list are plain pointers and must outlive its use.
MessagePagingContext MessagePagingContext::of(const SdkApp& app) {
  MessagePagingContext context = over(app.networkSetting().value(), app.repositories(), &app.httpClient());
  context.infoPlist = &app.infoPlist();
  return context;
}

// Leaves `infoPlist` null; `of` fills it in afterwards.
MessagePagingContext MessagePagingContext::over(std::shared_ptr<NetworkSettings> settings,
                                                const SdkRepositories& repositories, http::HttpClient* client) {
  MessagePagingContext context;
  context.settings = std::move(settings);
  context.client = client;
  context.currentState = repositories.currentState;
  context.dialogs = repositories.dialogs;
  context.messages = repositories.messages;
  return context;
}

rx::Observable<MessagesPageResult> loadMessagesPage(rx::Observable<std::string> dialogIds,
                                                    MessagePagingContext context) {
  // One service for the stream's life, made now over the settings of this moment; the requests
  // hold its provider weakly, so the stream keeps it.
  std::shared_ptr<MessageService> service = context.settings && context.client
                                                ? std::make_shared<MessageService>(context.settings, *context.client)
                                                : nullptr;
  auto currentState = context.currentState;
  auto messages = context.messages;
  return rx::Observable<MessagesPageResult>::deferred([dialogIds, service, currentState, messages] {
    // Read once per subscription and shared by its ids: a second id on the same subscription asks
    // from the same position, and moving on takes a new subscription.
    const std::optional<std::string> position = currentState->paginatePosition();
    return dialogIds.flatMapFirst([service, currentState, messages, position](const std::string& dialogId) {
      // Missing settings become a failing stream instead of a throw, so they reach the same error
      // handler as a failed request.
      rx::Observable<MessagesPageResult> request =
          service ? service->getMessages(dialogId, position)
                  : rx::Observable<MessagesPageResult>::error(
                        std::make_exception_ptr(std::runtime_error("no network settings")));
      return request.doOn(
          [service, currentState, messages](const MessagesPageResult& result) {
            // An error answer arrives here as a value and leaves the position alone, so the next
            // subscription asks for the same page again.
            const auto* page = result.successValue();
            if (!page) {
              currentState->showState(NavigationViewState::serverError());
              return;
            }
            // The whole page is filed under the first message's dialog, not under the requested
            // id. An empty page, a null first message or one without a dialog stores nothing.
            if (!page->data.empty() && page->data.front() && page->data.front()->conversation) {
              messages->addMessages(page->data, *page->data.front()->conversation).subscribe().detach();
            }
            // Runs even when nothing was stored. After the oldest page there is no next position,
            // which clears the stored one, and a further load would start at the newest page
            // again.
            currentState->setPaginatePosition(page->meta.nextBeforePosition);
          },
          [currentState](std::exception_ptr) { currentState->showState(NavigationViewState::serverError()); });
    });
  });
}

rx::Observable<std::string> markDialogAsRead(rx::Observable<std::optional<std::string>> dialogIds,
                                             MessagePagingContext context) {
  // Without a client there is nothing to send the requests with: nothing is marked.
  if (!context.client) return rx::Observable<std::string>::empty();
  auto settings = context.settings;
  // The provider hands back the pointer captured by this call for as long as the actions live.
  auto actions = std::make_shared<ServiceMarkReadActions>([settings] { return settings; }, context.dialogs,
                                                          context.messages, *context.client);
  return markDialogAsRead(std::move(dialogIds), std::move(actions));
}

}  // namespace wombat

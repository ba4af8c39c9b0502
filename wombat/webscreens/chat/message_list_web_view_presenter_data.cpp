// The chat page presenter's ties to the dialog data: typing indicators, read marking and older
// pages.

#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/time.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"
#include "wombat/webscreens/messages/message_entity_conversion.h"
#include "wombat/webscreens/messages/message_paging.h"

namespace wombat {

rx::Observable<std::optional<std::string>> MessageListWebViewPresenter::openDialogIds() const {
  return repositories_.currentState->currentDialogIdObservable(rx::Observable<rx::Unit>::just(rx::Unit{}));
}

MessagePagingContext MessageListWebViewPresenter::pagingContext() const {
  return MessagePagingContext::over(networkSettings ? networkSettings() : nullptr, repositories_, httpClient);
}

void MessageListWebViewPresenter::subscribeToTyping() {
  std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
  repositories_.currentState->typingIndicator()
      .asObservable()
      .withLatestFrom(openDialogIds(),
                      [](const std::shared_ptr<Message>& typing, const std::optional<std::string>& dialogId) {
                        // Only the open dialog's operators show as typing; none equals none.
                        return typing && typing->conversation == dialogId ? typing : nullptr;
                      })
      .subscribe([weak](const std::shared_ptr<Message>& typing) {
        if (!typing) return;
        if (auto self = weak.lock()) self->showTyping(makeEntity(*typing, "", ""));
      })
      .disposed(disposeBag);
}

void MessageListWebViewPresenter::markDialogReadIfOnTop(const MessageEntity& last) {
  auto message = last.toMessage();
  if (!message || !isChatOnTop()) return;
  if (!message->conversation || *message->conversation == "0") return;
  if (!markRead_) {
    // Every incoming message asks again: the coalescer keeps that to one request in flight per
    // dialog, the last ask sent once the running one ends. Each request takes the settings of
    // its moment.
    std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
    markRead_ = std::make_shared<MarkReadCoalescer>([weak](const std::string& dialogId) {
      auto self = weak.lock();
      if (!self) return rx::Observable<std::string>::empty();
      return markDialogAsRead(rx::Observable<std::optional<std::string>>::just(dialogId), self->pagingContext());
    });
  }
  markRead_->mark(*message->conversation);
}

void MessageListWebViewPresenter::loadPreviousMessages() {
  if (!repositories_.currentState->paginatePosition()) return;
  if (webViewIsLoadContent_) return;
  webViewIsLoadContent_ = true;
  if (auto view = object()) view->evaluateJavaScript("window.webView.showBackContentLoader()");
  std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
  auto finished = [weak] {
    if (auto self = weak.lock()) self->webViewIsLoadContent_ = false;
  };
  // One load takes one position of the open dialog and ends with its answer, so no loader is
  // left behind to follow later dialog changes; the flag resets however the load ends.
  auto dialogIds = openDialogIds().compactMap([](const std::optional<std::string>& id) { return id; }).take(1);
  loadMessagesPage(dialogIds, pagingContext())
      .take(1)
      .subscribe([finished](const MessagesPageResult&) { finished(); }, [finished](std::exception_ptr) { finished(); },
                 finished)
      .disposed(disposeBag);
}

}  // namespace wombat

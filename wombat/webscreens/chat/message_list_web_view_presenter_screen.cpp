// The presenter's ties to the chat screen around its page and to message delivery.

#include <algorithm>

#include "wombat/navigation/view_controller_helpers.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/messages_manager.h"
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"
#include "wombat/webscreens/composer/input_bar_presenter.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace wombat {

bool MessageListWebViewPresenter::isChatOnTop() const {
  auto view = object();
  if (!view) return false;
  auto controller = findViewController(*view);
  if (!controller) return false;
  auto navigation = getNavigationController(*controller);
  if (!navigation) return false;
  return std::dynamic_pointer_cast<MessageListScreen>(navigation->topViewController()) != nullptr;
}

void MessageListWebViewPresenter::retrySending(const std::string& messageId) {
  // The failed message as the open dialog's list holds it now; it is not stored again.
  const auto dialogId = repositories_.currentState->dialogId().value().value_or("0");
  const auto list = repositories_.messages->repository(dialogId)->messages().value();
  auto found = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<Message>& message) {
    return message && message->id == messageId;
  });
  if (found == list.end()) return;
  sendMessageStatus(messageId, "loading");
  // One delivery, on the main queue like every other request of the chat; its outcome reaches the
  // page through the shared message statuses.
  InputBarPresenter::deliverMessages(rx::Observable<std::shared_ptr<Message>>::just(*found),
                                     networkSettings ? networkSettings() : nullptr,
                                     DeliveryRequests{httpClient, infoPlist}, repositories_.currentState)
      .subscribe([](const rx::Unit&) {}, [](std::exception_ptr) {})
      .disposed(disposeBag);
}

}  // namespace wombat

// The presenter's ties to what is not in this tree yet: the chat screen (whether the chat is on
// top) and message delivery (retries). Until they are, these do nothing.

#include "wombat/webscreens/chat/message_list_web_view_presenter.h"

namespace wombat {

bool MessageListWebViewPresenter::isChatOnTop() const { return false; }
void MessageListWebViewPresenter::retrySending(const std::string&) {}

}  // namespace wombat

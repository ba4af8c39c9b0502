// The presenter's ties to operations that are not in this tree yet: typing indicators from the
// repository, read marking, older pages, votes, retries and downloads. Until they are, these do
// nothing (a command stays unanswered, the page keeps its state).

#include "wombat/webscreens/chat/message_list_web_view_presenter.h"

namespace wombat {

void MessageListWebViewPresenter::subscribeToTyping() {}
void MessageListWebViewPresenter::markDialogReadIfOnTop(const MessageEntity&) {}
bool MessageListWebViewPresenter::isChatOnTop() const { return false; }
void MessageListWebViewPresenter::followAttachmentStates(const std::vector<std::shared_ptr<MessageEntity>>&) {}
void MessageListWebViewPresenter::loadPreviousMessages() {}
void MessageListWebViewPresenter::sendVote(const std::optional<std::string>&, const std::optional<std::string>&,
                                           const std::optional<std::string>&) {}
void MessageListWebViewPresenter::retrySending(const std::string&) {}
void MessageListWebViewPresenter::startDownload(const std::optional<std::string>&) {}
void MessageListWebViewPresenter::openAttachment(const std::optional<std::string>&) {}
void MessageListWebViewPresenter::cancelDownload(const std::optional<std::string>&) {}

}  // namespace wombat

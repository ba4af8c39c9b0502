// The chat page presenter's file attachments: download, open and cancel commands, and the
// download states of the messages on the page.

#include "wombat/navigation/wb_step.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/time.h"
#include "wombat/state/messages_manager.h"
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"
#include "wombat/webscreens/downloads/download_service.h"

namespace wombat {

namespace {

/// The URL of the first attachment of a stored message: its attachments must be a non-empty
/// array whose first element is an object with members and a "url" with a text form.
std::optional<std::string> firstAttachmentUrl(const Message& message) {
  if (!message.attachments) return std::nullopt;
  auto first = message.attachments->getItemFromArray(0);
  if (!first || !first->ifObject() || first->ifObject()->empty()) return std::nullopt;
  return first->getString("url");
}

}  // namespace

std::optional<std::string> MessageListWebViewPresenter::firstAttachmentUrl(const MessageEntity& message) {
  if (!message.attachments || message.attachments->empty()) return std::nullopt;
  return message.attachments->front().url;
}

std::shared_ptr<MessageEntity> MessageListWebViewPresenter::firstDisplayed(
    const std::optional<std::string>& messageId) const {
  if (!messageId) return nullptr;
  return displayedMessages.firstWithId(*messageId);
}

void MessageListWebViewPresenter::startDownload(const std::optional<std::string>& messageId) {
  if (!messageId || !downloads) return;
  // The first stored copy of the message starts the download, once: later lists that still hold
  // it do not start it again.
  getMessageUseCase(*messageId, *repositories_.messages)
      .take(1)
      .subscribe([downloads = downloads](const std::shared_ptr<Message>& message) {
        if (!message) return;
        if (auto url = wombat::firstAttachmentUrl(*message)) downloads->startDownload(*url);
      })
      .disposed(disposeBag);
}

void MessageListWebViewPresenter::openAttachment(const std::optional<std::string>& messageId) {
  auto message = firstDisplayed(messageId);
  if (!message || !downloads) return;
  auto url = firstAttachmentUrl(*message);
  if (!url) return;
  // Opening never starts a download: only a finished file is offered.
  auto state = downloads->currentFileState(*url);
  if (state && state->kind == DownloadService::State::Kind::done) {
    steps.accept(WBStep::openFile(state->file.string()));
  }
}

void MessageListWebViewPresenter::cancelDownload(const std::optional<std::string>& messageId) {
  auto message = firstDisplayed(messageId);
  if (!message || !downloads) return;
  if (auto url = firstAttachmentUrl(*message)) downloads->cancel(*url);
}

rx::Observable<std::pair<std::string, DownloadService::State>> MessageListWebViewPresenter::attachmentStates(
    const MessageEntity& message) const {
  using Pair = std::pair<std::string, DownloadService::State>;
  auto url = firstAttachmentUrl(message);
  if (!url || !downloads) return rx::Observable<Pair>::empty();
  return downloads->fileStateCell(*url).asObservable().map(
      [id = message.id](const DownloadService::State& state) { return Pair(id, state); });
}

void MessageListWebViewPresenter::followAttachmentStates(const std::vector<std::shared_ptr<MessageEntity>>& messages) {
  std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
  for (const auto& message : messages) {
    // A message without attachments has no states: no subscription to make or to keep.
    if (!firstAttachmentUrl(*message)) continue;
    attachmentStates(*message)
        .observeOnMain()
        .subscribe([weak](const std::pair<std::string, DownloadService::State>& state) {
          if (auto self = weak.lock()) self->sendAttachmentState(state.first, state.second);
        })
        .disposed(disposeBag);
  }
}

void MessageListWebViewPresenter::sendAttachmentState(const std::string& messageId,
                                                      const DownloadService::State& state) {
  using Kind = DownloadService::State::Kind;
  // The error text and the local file stay here: the page shows only how far the file is.
  JsonValue status = JsonValue::string(state.kind == Kind::error ? "warning" : "");
  JsonValue attachment = JsonValue::string("");
  if (state.kind == Kind::progress) attachment = JsonValue::int_(state.percent);
  if (state.kind == Kind::done) attachment = JsonValue::string("loaded");
  auto view = object();
  if (!view) return;
  view->updateMessage(messageId, JsonValue::array({JsonValue::objectWith("status", status)}));
  view->updateMessageAttachment(messageId, JsonValue::array({JsonValue::objectWith("status", attachment)}));
}

}  // namespace wombat

/*
 * Routes socket frames to the conversation state: a frame is decoded, its channel picks a handler,
 * and the handler reads the payload and drops it if that fails. Replies and pop-up chats go
 * through internal event streams, whose subscriptions are set up in the constructor, and these do
 * the merging and adding before the handler goes on. The handlers use the state without testing
 * it, because handleSocketText turns back when there is none.
 */
#include "wombat/realtime/rts_service.h"

#include <mutex>

#include "wombat/model/popup.h"
#include "wombat/model/system_console.h"
#include "wombat/realtime/channel.h"
#include "wombat/state/message_storing.h"

namespace wombat {

namespace {

std::mutex& sharedDependenciesMutex() {
  static std::mutex mutex;
  return mutex;
}

RtsServiceDependencies& sharedDependencies() {
  static RtsServiceDependencies dependencies;
  return dependencies;
}

/// A member of an object that holds a value (absent and JSON null give none).
const JsonValue* memberValue(const JsonObject& object, std::string_view key) {
  const auto* member = object.find(key);
  if (!member || !*member || (*member)->isEmpty()) return nullptr;
  return &**member;
}

std::optional<std::string> memberText(const JsonObject& object, std::string_view key) {
  const JsonValue* value = memberValue(object, key);
  if (!value) return std::nullopt;
  return value->asStringValue();
}

}  // namespace

RtsService& RtsService::shared() {
  // The instance is not deleted, so it stays usable during static destruction. It copies the
  // installed dependencies once, under the lock, and a later install therefore does not reach it.
  static RtsService* service = [] {
    std::lock_guard lock(sharedDependenciesMutex());
    return new RtsService(sharedDependencies());
  }();
  return *service;
}

void RtsService::installSharedDependencies(RtsServiceDependencies dependencies) {
  std::lock_guard lock(sharedDependenciesMutex());
  sharedDependencies() = std::move(dependencies);
}

RtsService::RtsService(RtsServiceDependencies dependencies) : dependencies_(std::move(dependencies)) {
  disposeBag_.insert(
      newMessageSelf_.subscribe([this](const std::shared_ptr<Message>& message) { mergeMessage(message); }));
  const runloop::CancellationToken alive = cancellation_.token();
  disposeBag_.insert(newDialogSelf_.subscribe([this, alive](const Dialog& dialog) {
    // Adding comes first so that a listener on newDialog finds the dialog in the state. Adding
    // also runs code outside this class, so the token is asked before a member stream is touched.
    if (dependencies_.state) dependencies_.state->addDialogs({dialog});
    if (!alive.isCancelled()) newDialog_.accept(dialog);
  }));
}

void RtsService::handleSocketText(const std::string& text) {
  if (!dependencies_.state) return;
  auto frame = RtsMessage::decode(text);
  if (!frame) return;
  const auto channel = channelFromRawValue(frame->channel);
  if (!channel) return;
  // The payload is read straight from the parsed frame: a parsed value always encodes again,
  // so decoding it here is the same as decoding its encoded text.
  const JsonValue& payload = frame->message;
  switch (*channel) {
    case Channel::conversationReply:
      return handleReply(payload);
    case Channel::conversationReplyChanged:
      return handleReplyChanged(payload);
    case Channel::conversationTyping:
      return handleTyping(payload);
    case Channel::conversation:
      return handleConversation(payload);
    default:
      return;
  }
}

void RtsService::handleReply(const JsonValue& payload) {
  auto message = Message::decode(payload);
  if (!message) return;
  // A message the list already holds under its id (a replay after a resume) is not new: it is
  // merged again but not offered as a notification a second time.
  const bool known = isKnownById(**message);
  // The lookup has to precede this call: accepting merges the message, and a new one would then be
  // found under its id and not be offered.
  newMessageSelf_.accept(*message);
  if (!known && dependencies_.notifications) dependencies_.notifications->addNotification(*message);
}

void RtsService::handleReplyChanged(const JsonValue& payload) {
  auto message = Message::decode(payload);
  if (!message) return;
  newMessageSelf_.accept(*message);
  SystemConsole::shared().write("changed", "Socket");
}

void RtsService::handleTyping(const JsonValue& payload) {
  const JsonObject* object = payload.ifObject();
  if (!object) return;
  std::string conversation = "0";
  // A conversation given as a number, such as 12, is not converted and leaves "0", whereas the
  // admin's id goes through memberText and 5 becomes "5".
  if (const JsonValue* value = memberValue(*object, "conversation"); value && value->isString()) {
    conversation = *value->ifString();
  }
  JsonValue author = JsonValue::string("0");
  std::string authorId = "0";
  if (const JsonValue* admin = memberValue(*object, "admin")) {
    author = *admin;
    if (const JsonObject* adminObject = admin->ifObject()) authorId = memberText(*adminObject, "id").value_or("0");
  }
  dependencies_.state->publishTypingIndicator(typingIndicator(authorId, conversation, std::move(author)));
}

void RtsService::handleConversation(const JsonValue& payload) {
  const JsonObject* object = payload.ifObject();
  if (!object || object->empty()) return;
  const auto type = memberText(*object, "type");
  const auto recipient = memberText(*object, "recipient_type");
  auto& state = *dependencies_.state;

  if (type == "block_popup_small" && (recipient == "sdk" || recipient == "all" || recipient == "sdk_i")) {
    auto popup = Popup::decode(payload);
    if (!popup) return;
    // Both decodings come before the first change, so a payload that is a pop-up but no dialog
    // leaves the state as it was.
    auto dialog = Dialog::decode(payload);
    if (!dialog) return;
    state.addPopup(*popup);
    if (!state.isChatOpen()) dialog->userUnreadCount = 0;
    state.addDialogs({*dialog});
    if (dependencies_.markRead) {
      // The answer may come after this method has returned, so the bag holds the subscription
      // meanwhile. The marking happens inside markDialogAsRead, so the result is ignored.
      disposeBag_.insert(
          markDialogAsRead(rx::Observable<std::optional<std::string>>::just(dialog->id), dependencies_.markRead)
              .subscribe([](const std::string&) {}));
    }
  }
  if (type == "popup_chat") {
    auto dialog = Dialog::decode(payload);
    if (!dialog) return;
    newDialogSelf_.accept(*dialog);
  }
}

bool RtsService::isKnownById(const Message& message) {
  return dependencies_.state->holdsMessage(message.conversation.value_or("0"), message.id);
}

void RtsService::mergeMessage(const std::shared_ptr<Message>& message) {
  auto& state = *dependencies_.state;
  // A match is replaced, and no match means the message is new and added; the fallback "0" must
  // agree with isKnownById, or the two would search different lists.
  storeMessage(message, state.findMessage(message->conversation.value_or("0"), *message), state);

  // The header shows the operator who wrote last: the user's own messages (and the echo of what
  // the user sent) name no operator.
  if (message->type == "reply_user" || message->type == "chat_bot_user") return;
  if (!message->from.isObject()) return;
  auto admin = Admin::decode(message->from);
  if (!admin) return;
  // Both sides are optional and two empty ones are equal: a message without a conversation
  // publishes its author while no dialog is open.
  if (message->conversation != state.openDialogId()) return;
  state.publishDialogAdmin(*admin, message->conversation);
}

}  // namespace wombat

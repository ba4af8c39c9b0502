/*
 * Opens a dialog and, once the service has answered with its id, sends the same text as a reply in
 * it. The caller gets the message object at once and watches it while the callbacks fill it in.
 * Those callbacks hold the object weakly, so an answer that arrives after the caller dropped it
 * changes nothing.
 */
#include "examples/console_host/demo_conversation.h"

#include <exception>

#include "wombat/api/conversation_service.h"
#include "wombat/platform/rx/error_text.h"

namespace console_host {

std::shared_ptr<UserMessage> sendUserMessage(std::shared_ptr<wombat::NetworkSettings> settings, const std::string& text) {
  using Answer = wombat::WBResult<wombat::WBResponse<wombat::SimpleId>>;
  auto message = std::make_shared<UserMessage>();
  auto conversations = std::make_shared<wombat::ConversationService>(settings);
  message->client_ = conversations;
  // The message's own bag keeps the subscriptions, so a strong pointer in their callbacks would
  // form a cycle.
  std::weak_ptr<UserMessage> weak = message;
  // A failure also counts as finished, so callers must look at error() before they take the
  // message as sent.
  auto failed = [weak](std::string why) {
    if (auto m = weak.lock()) {
      m->error_ = std::move(why);
      m->finished_ = true;
    }
  };
  auto refused = [](const Answer& answer) {
    const auto* error = answer.errorValue();
    return error ? error->text().value_or("refused") : std::string();
  };
  message->bag_.insert(conversations->start(text).subscribe(
      [weak, conversations, text, failed, refused](const Answer& started) {
        auto m = weak.lock();
        if (!m) return;
        if (!started.successValue()) return failed("the dialog was not started: " + refused(started));
        // Kept even when the reply then fails.
        m->dialogId_ = started.successValue()->data.id;
        m->bag_.insert(conversations->reply(m->dialogId_, text, "1", "reply_user", std::nullopt)
                           .subscribe(
                               [weak, failed, refused](const Answer& replied) {
                                 if (!replied.successValue()) return failed("the reply was refused: " + refused(replied));
                                 if (auto done = weak.lock()) done->finished_ = true;
                               },
                               [failed](std::exception_ptr e) { failed(wombat::rx::errorText(e, "transfer failed")); }));
      },
      [failed](std::exception_ptr e) { failed(wombat::rx::errorText(e, "transfer failed")); }));
  return message;
}

}  // namespace console_host

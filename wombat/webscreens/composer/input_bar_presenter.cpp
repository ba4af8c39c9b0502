#include "wombat/webscreens/composer/input_bar_presenter.h"

#include <optional>

#include "wombat/api/conversation_service.h"
#include "wombat/model/system_console.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/message_storing.h"
#include "wombat/state/messages_manager.h"
#include "wombat/state/user_repository.h"
#include "wombat/webscreens/composer/outgoing_message.h"

namespace wombat {

namespace {

constexpr const char* kLogCategory = "InputBarPresenter";
constexpr const char* kWarning = "warning";

void publishStatus(const Message& message, const std::string& status) {
  CurrentStateRepository::shared().publishMessageStatus({std::to_string(message.randomId), status});
}

bool isNewConversation(const Message& message) { return !message.conversation || *message.conversation == "0"; }

/// One subscription of `deliverMessages`.
struct Delivery {
  rx::Observer<rx::Unit> observer;
  std::shared_ptr<ConversationService> service;
  rx::DisposeBag replies;
  bool busy = false;
  bool upstreamDone = false;
  bool alive = true;

  void finishIfIdle() {
    if (upstreamDone && !busy && alive) observer.onCompleted();
  }
};

void startConversation(const std::shared_ptr<Delivery>& delivery, const std::shared_ptr<Message>& message) {
  std::weak_ptr<Delivery> weak = delivery;
  // The request runs to its answer even when the delivery is dropped: its status is published
  // in any case, only the new dialog and the answer event need the delivery.
  delivery->service->start(message->body)
      .subscribe(
          [weak, message](const WBResult<WBResponse<SimpleId>>& result) {
            publishStatus(*message, result.succeed() ? "" : kWarning);
            auto delivery = weak.lock();
            if (!delivery || !delivery->alive) return;
            if (const auto* answer = result.successValue()) {
              saveOpenDialogIdNonOptional(answer->data.id);
              delivery->observer.onNext(rx::Unit{});
            }
          },
          [message](std::exception_ptr) { publishStatus(*message, kWarning); })
      .detach();
}

void reply(const std::shared_ptr<Delivery>& delivery, const std::shared_ptr<Message>& message) {
  std::weak_ptr<Delivery> weak = delivery;
  delivery->service
      ->reply(*message->conversation, message->body, std::to_string(message->randomId), "", std::nullopt)
      .subscribe(
          [weak, message](const WBResult<WBResponse<SimpleId>>& result) {
            if (!result.succeed()) publishStatus(*message, kWarning);
            auto delivery = weak.lock();
            if (!delivery || !delivery->alive) return;
            delivery->busy = false;
            delivery->observer.onNext(rx::Unit{});
            delivery->finishIfIdle();
          },
          [weak, message](std::exception_ptr error) {
            publishStatus(*message, kWarning);
            auto delivery = weak.lock();
            if (!delivery || !delivery->alive) return;
            delivery->busy = false;
            delivery->observer.onError(error);
          })
      .disposed(delivery->replies);
}

}  // namespace

bool InputBarPresenter::isSendable(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\v\f") != std::string::npos;
}

void InputBarPresenter::attach(std::shared_ptr<InputBar> bar) {
  setObject(bar);
  auto latestText = std::make_shared<std::optional<std::string>>();
  std::weak_ptr<InputBar> weakBar = bar;
  bar->textChangedAction()
      .subscribe([weakBar, latestText](const std::optional<std::string>& text) {
        *latestText = text;
        if (!text) return;
        if (auto bar = weakBar.lock()) bar->setSendEnabled(isSendable(*text));
      })
      .disposed(disposeBag_);
  bar->sendAction()
      .subscribe([this, weakBar, latestText](const rx::Unit&) {
        if (!*latestText || (*latestText)->empty()) return;
        const std::string text = **latestText;
        // The text stays in the composer when it could not be sent, so that nothing typed is lost.
        if (!sendMessage(text)) return;
        if (auto bar = weakBar.lock()) bar->clearText();
      })
      .disposed(disposeBag_);
}

void InputBarPresenter::dettach() {
  disposeBag_ = rx::DisposeBag();
  setObject(nullptr);
}

bool InputBarPresenter::sendMessage(const std::string& text) {
  UserRepository users;
  const std::optional<User> user = users.load();
  if (!user) {
    SystemConsole::shared().write("No stored user: the message is not sent", kLogCategory);
    return false;
  }
  auto message = localOutgoingMessage(text, *user, CurrentStateRepository::shared().dialogId().value());
  // The local copy goes into its dialog's list before delivery, so the page shows it at once; the
  // server's echo (same random id and type) replaces it later.
  const auto found = MessagesManager::shared().repository(message->conversation.value_or("0"))->find(*message);
  storeMessage(message, found);
  auto settings = networkSettings_ ? networkSettings_() : nullptr;
  deliverMessages(rx::Observable<std::shared_ptr<Message>>::just(message), std::move(settings))
      .subscribe([this](const rx::Unit&) { sendAnswered(); })
      .disposed(disposeBag_);
  return true;
}

rx::Observable<rx::Unit> InputBarPresenter::deliverMessages(rx::Observable<std::shared_ptr<Message>> messages,
                                                            std::shared_ptr<NetworkSettings> settings) {
  return rx::Observable<rx::Unit>::create([messages, settings](rx::Observer<rx::Unit> observer) {
    auto delivery = std::make_shared<Delivery>();
    delivery->observer = observer;
    if (settings) delivery->service = std::make_shared<ConversationService>(settings);
    std::weak_ptr<Delivery> weak = delivery;
    auto upstream = messages.subscribe(
        [weak](const std::shared_ptr<Message>& message) {
          auto delivery = weak.lock();
          if (!delivery || !message || delivery->busy) return;
          if (!delivery->service) {
            SystemConsole::shared().write("No network settings: the message is not sent", kLogCategory);
            publishStatus(*message, kWarning);
            return;
          }
          delivery->busy = true;
          if (isNewConversation(*message)) {
            // A new conversation keeps the delivery busy while the stream is subscribed.
            startConversation(delivery, message);
          } else {
            reply(delivery, message);
          }
        },
        [weak](std::exception_ptr error) {
          if (auto delivery = weak.lock(); delivery && delivery->alive) delivery->observer.onError(error);
        },
        [weak] {
          auto delivery = weak.lock();
          if (!delivery) return;
          delivery->upstreamDone = true;
          if (!delivery->busy || !delivery->service) delivery->finishIfIdle();
        });
    return rx::Disposable::create([delivery, upstream] {
      delivery->alive = false;
      upstream.dispose();
      delivery->replies.dispose();
    });
  });
}

}  // namespace wombat

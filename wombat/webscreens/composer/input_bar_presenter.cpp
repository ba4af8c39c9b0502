#include "wombat/webscreens/composer/input_bar_presenter.h"

#include <optional>

#include "wombat/api/conversation_service.h"
#include "wombat/model/system_console.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/message_storing.h"
#include "wombat/state/messages_manager.h"
#include "wombat/state/user_repository.h"
#include "wombat/webscreens/composer/outgoing_message.h"

namespace wombat {

namespace {

constexpr const char* kLogCategory = "InputBarPresenter";
constexpr const char* kWarning = "warning";

void publishStatus(CurrentStateRepository& currentState, const Message& message, const std::string& status) {
  currentState.publishMessageStatus({std::to_string(message.randomId), status});
}

bool isNewConversation(const Message& message) { return !message.conversation || *message.conversation == "0"; }

/// One subscription of `deliverMessages`.
struct Delivery {
  rx::Observer<rx::Unit> observer;
  std::shared_ptr<ConversationService> service;
  std::shared_ptr<CurrentStateRepository> currentState;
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
  auto currentState = delivery->currentState;
  // The request runs to its answer even when the delivery is dropped: its status is published
  // in any case, only the new dialog and the answer event need the delivery.
  delivery->service->start(message->body)
      .subscribe(
          [weak, message, currentState](const WBResult<WBResponse<SimpleId>>& result) {
            publishStatus(*currentState, *message, result.succeed() ? "" : kWarning);
            auto delivery = weak.lock();
            if (!delivery || !delivery->alive) return;
            if (const auto* answer = result.successValue()) {
              currentState->saveOpenDialogId(answer->data.id);
              delivery->observer.onNext(rx::Unit{});
            }
          },
          [message, currentState](std::exception_ptr) { publishStatus(*currentState, *message, kWarning); })
      .detach();
}

void reply(const std::shared_ptr<Delivery>& delivery, const std::shared_ptr<Message>& message) {
  std::weak_ptr<Delivery> weak = delivery;
  auto currentState = delivery->currentState;
  delivery->service->reply(*message->conversation, message->body, std::to_string(message->randomId), "", std::nullopt)
      .subscribe(
          [weak, message, currentState](const WBResult<WBResponse<SimpleId>>& result) {
            if (!result.succeed()) publishStatus(*currentState, *message, kWarning);
            auto delivery = weak.lock();
            if (!delivery || !delivery->alive) return;
            delivery->busy = false;
            delivery->observer.onNext(rx::Unit{});
            delivery->finishIfIdle();
          },
          [weak, message, currentState](std::exception_ptr error) {
            publishStatus(*currentState, *message, kWarning);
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
  std::weak_ptr<InputBar> weakBar = bar;
  // The button follows each edit at once and a send takes the text the composer holds when it is
  // asked for: an edit and a press in one pass of the loop (a keystroke and a click, a reader's new
  // text and its press) send the edited text.
  const auto followText = [weakBar] {
    if (auto bar = weakBar.lock()) bar->setSendEnabled(isSendable(bar->text()));
  };
  followText();
  bar->textView()->editProcessed().subscribe([followText](const rx::Unit&) { followText(); }).disposed(disposeBag_);
  bar->sendAction()
      .subscribe([this, weakBar](const rx::Unit&) {
        auto bar = weakBar.lock();
        if (!bar || bar->text().empty()) return;
        const std::string text = bar->text();
        // The text stays in the composer when it could not be sent, so that nothing typed is lost.
        if (!sendMessage(text)) return;
        bar->clearText();
      })
      .disposed(disposeBag_);
}

void InputBarPresenter::dettach() {
  disposeBag_ = rx::DisposeBag();
  setObject(nullptr);
}

bool InputBarPresenter::sendMessage(const std::string& text) {
  if (!repositories_.complete()) {
    SystemConsole::shared().write("The composer belongs to no chat: the message is not sent", kLogCategory);
    return false;
  }
  const std::optional<User> user = storedUser_ ? storedUser_() : std::nullopt;
  if (!user) {
    SystemConsole::shared().write("No stored user: the message is not sent", kLogCategory);
    return false;
  }
  // No open dialog yet is a new conversation ("0").
  auto message = localOutgoingMessage(text, *user, repositories_.currentState->dialogId().value());
  // The local copy goes into its dialog's list before delivery, so the page shows it at once; the
  // server's echo (same random id and type) replaces it later.
  const auto found = repositories_.messages->repository(message->conversation.value_or("0"))->find(*message);
  RepositoryMessageStore store(repositories_.dialogs, repositories_.messages);
  storeMessage(message, found, store);
  auto settings = networkSettings_ ? networkSettings_() : nullptr;
  deliverMessages(rx::Observable<std::shared_ptr<Message>>::just(message), std::move(settings), requests_,
                  repositories_.currentState)
      .subscribe([this](const rx::Unit&) { sendAnswered(); })
      .disposed(disposeBag_);
  return true;
}

rx::Observable<rx::Unit> InputBarPresenter::deliverMessages(rx::Observable<std::shared_ptr<Message>> messages,
                                                            std::shared_ptr<NetworkSettings> settings,
                                                            DeliveryRequests requests,
                                                            std::shared_ptr<CurrentStateRepository> currentState) {
  return rx::Observable<rx::Unit>::create([messages, settings, requests,
                                           currentState](rx::Observer<rx::Unit> observer) {
    auto delivery = std::make_shared<Delivery>();
    delivery->observer = observer;
    delivery->currentState = currentState;
    if (settings && requests.client) {
      delivery->service = std::make_shared<ConversationService>(settings, *requests.client, requests.infoPlist);
    }
    std::weak_ptr<Delivery> weak = delivery;
    auto upstream = messages.subscribe(
        [weak](const std::shared_ptr<Message>& message) {
          auto delivery = weak.lock();
          if (!delivery || !message || delivery->busy) return;
          if (!delivery->service) {
            SystemConsole::shared().write("No network settings or HTTP client: the message is not sent", kLogCategory);
            publishStatus(*delivery->currentState, *message, kWarning);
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

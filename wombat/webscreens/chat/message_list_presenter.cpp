/*
 * Takes the chat page from loading to a followed message list. Each finished page load runs
 * loadMessages, which fetches the open dialog's first page or stores a welcome message, then hides
 * the loading state and sets webViewIsInit_. That cell lets showDialog clear the page and fill it
 * from the current dialog. Subscriptions have three lifetimes: the presenter's own, one
 * loadMessages call and one showDialog call; the bags of the last two are replaced at the start of
 * the next call.
 */
#include "wombat/webscreens/chat/message_list_presenter.h"

#include <chrono>

#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/time.h"
#include "wombat/sdk/sdk_dialogs.h"
#include "wombat/state/dialog_loading.h"
#include "wombat/state/message_storing.h"
#include "wombat/webscreens/chat/chat_page_list_follower.h"
#include "wombat/webscreens/composer/outgoing_message.h"
#include "wombat/webscreens/messages/message_entity_conversion.h"

namespace wombat {

namespace {

// Run in the page after each list handed to it, not just the first.
constexpr const char* kHideBackContentLoader = "window.webView.hideBackContentLoader()";

}  // namespace

// The step forwarding is set up here and not in the constructor, because it needs a weak pointer
// to an object a shared_ptr already owns. Its subscription sits in the presenter's own bag and
// ends with it.
std::shared_ptr<MessageListPresenter> MessageListPresenter::make(
    std::shared_ptr<MessageListWebViewPresenter> webViewPresenter, MessagePagingContext context,
    std::shared_ptr<MessengerRepository> messenger) {
  auto presenter =
      std::make_shared<MessageListPresenter>(std::move(webViewPresenter), std::move(context), std::move(messenger));
  std::weak_ptr<MessageListPresenter> weak = presenter;
  presenter->webViewPresenter_->steps.asObservable()
      .subscribe([weak](const flow::Step& step) {
        if (auto self = weak.lock()) self->steps.accept(step);
      })
      .disposed(presenter->disposeBag_);
  return presenter;
}

// Members are initialised in the order the class declares them, webViewPresenter_ first. The
// fallback presenter can therefore still read `context` and `messenger`, which are moved from only
// afterwards; declaring webViewPresenter_ later would hand it emptied values.
MessageListPresenter::MessageListPresenter(std::shared_ptr<MessageListWebViewPresenter> webViewPresenter,
                                           MessagePagingContext context, std::shared_ptr<MessengerRepository> messenger)
    : webViewPresenter_(webViewPresenter
                            ? std::move(webViewPresenter)
                            : MessageListWebViewPresenter::make(SdkRepositories{
                                  messenger, context.currentState, context.dialogs, context.messages, nullptr})),
      context_(std::move(context)),
      messenger_(std::move(messenger)) {}

// Without messenger settings the body is passed on as nullopt, and the message then carries
// kNoWelcomeText.
std::shared_ptr<Message> MessageListPresenter::welcomeMessage(const std::optional<Messenger>& messenger,
                                                              const std::string& avatar) {
  std::optional<std::string> body;
  if (messenger) body = messenger->welcomeMessage;
  auto parts = buildAdminMessage(body, avatar);
  return makeMessage(parts.body, parts.from, parts.conversation, parts.number, parts.type);
}

// The settings are read when an avatar URL arrives, not when this is called, so each message
// carries the welcome text current at that moment. The stream holds the messenger repository
// itself and does not need the presenter.
rx::Observable<std::shared_ptr<Message>> MessageListPresenter::welcomeMessages() const {
  auto messenger = messenger_;
  return messengerAvatarUrl(messenger, context_.infoPlist).map([messenger](const std::string& avatar) {
    return welcomeMessage(messenger->messenger().value(), avatar);
  });
}

// The page's initDialogue goes first, since setting the cell triggers showDialog, which starts
// filling the page. The cell is set even when the page is gone.
void MessageListPresenter::initPage() {
  if (auto page = webViewPresenter_->object()) page->initDialogue();
  webViewIsInit_.accept(true);
}

void MessageListPresenter::attach(std::shared_ptr<MessageListScreen> screen) {
  setObject(screen);
  // The screen owns its presenter; the presenter holds the screen weakly.
  screen->setPresenter(shared_from_this());
  std::weak_ptr<MessageListPresenter> weak = weak_from_this();
  std::weak_ptr<MessageListScreen> weakScreen = screen;
  auto page = std::dynamic_pointer_cast<MessageListWebView>(screen->webView());
  if (page) webViewPresenter_->attach(page);

  // `make` already forwards the steps of webViewPresenter_. Only a different presenter on the
  // screen is subscribed to here; without the comparison each step would be passed on twice.
  if (auto own = std::dynamic_pointer_cast<MessageListWebViewPresenter>(screen->messageListWebViewPresenter());
      own && own != webViewPresenter_) {
    own->steps.asObservable()
        .subscribe([weak](const flow::Step& step) {
          if (auto self = weak.lock()) self->steps.accept(step);
        })
        .disposed(disposeBag_);
  }

  // This is what starts loading: a reload that reports the page loaded again runs loadMessages
  // again.
  webViewPresenter_->webViewIsLoaded()
      .asObservable()
      .filter([](bool loaded) { return loaded; })
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->loadMessages();
      })
      .disposed(disposeBag_);

  auto navigationPresenter = screen->navigationPresenter();
  context_.currentState->state()
      .asObservable()
      .subscribe([navigationPresenter](const NavigationViewState& state) {
        if (navigationPresenter) navigationPresenter->show(state);
      })
      .disposed(disposeBag_);

  if (navigationPresenter) {
    auto currentState = context_.currentState;
    // The debounce waits for 200 ms of quiet: taps at 0, 100 and 150 ms cause one reload, at about
    // 350 ms.
    navigationPresenter->errorRetryAction()
        .asObservable()
        .debounce(std::chrono::milliseconds(200))
        .subscribe([weak, weakScreen, currentState](const rx::Unit&) {
          auto self = weak.lock();
          if (!self) return;
          currentState->showState(NavigationViewState::contentLoading());
          // Has to come before loadPage: it clears the load flag, so that the finished reload
          // reports loaded anew and leads back to loadMessages.
          self->webViewPresenter_->pageWillReload();
          auto shown = weakScreen.lock();
          if (auto page = shown ? std::dynamic_pointer_cast<MessageListWebView>(shown->webView()) : nullptr) {
            page->loadPage();
          }
        })
        .disposed(disposeBag_);
  }

  // One read-marking subscription at a time: each appearance replaces the one before, so a change
  // of the dialog id starts one mark-read request however often the screen appeared.
  auto context = context_;
  // A copy used as a handle: set() in the handler must act on the same slot that is put into
  // disposeBag_ below.
  auto markRead = markRead_;
  screen->appearAction()
      .asObservable()
      .subscribe([context, markRead](const rx::Unit&) {
        // A failed request is ignored. The error ends that subscription, and the next appearance
        // of the screen makes a new one.
        markRead.set(markDialogAsRead(context.currentState->dialogId().asObservable(), context)
                         .subscribe([](const std::string&) {}, [](std::exception_ptr) {}));
      })
      .disposed(disposeBag_);
  markRead_.asDisposable().disposed(disposeBag_);
}

void MessageListPresenter::loadMessages() {
  // Disposes the showing, loading and welcome subscriptions of the previous call, so a reload does
  // not run them twice.
  loadMessagesDisposeBag_ = rx::DisposeBag();
  std::weak_ptr<MessageListPresenter> weak = weak_from_this();
  auto dialogIds = context_.currentState->dialogId().asObservable();
  auto currentState = context_.currentState;

  // Showing: every dialog id while the page is initialised; each new initialisation shows the
  // current dialog again.
  webViewIsInit_.asObservable()
      .filter([](bool init) { return init; })
      .flatMapLatest([dialogIds](bool) { return dialogIds; })
      .subscribe([weak](const std::optional<std::string>& id) {
        if (auto self = weak.lock()) self->showDialog(id);
      })
      .disposed(loadMessagesDisposeBag_);

  // First page of every open dialog, once the page has loaded.
  auto context = context_;
  auto loaded = webViewPresenter_->webViewIsLoaded().asObservable();
  const SdkRepositories repositories{messenger_, context_.currentState, context_.dialogs, context_.messages, nullptr};
  // flatMapLatest drops a first page still on its way when another dialog id arrives, so a late
  // answer for the old dialog cannot initialise the page.
  clearPreviousDialog(dialogIds.compactMap([](const std::optional<std::string>& id) { return id; }), repositories)
      .flatMapLatest([context, loaded](const std::string& id) {
        // Waits for both the page of messages and the loaded web page, whichever comes first. The
        // result's content is not looked at, so an error answer delivered as a result counts too.
        // take(1) keeps later changes of the load flag from initialising the page again for the
        // same id.
        return rx::combineLatest(loadMessagesPage(rx::Observable<std::string>::just(id), context),
                                 loaded.filter([](bool isLoaded) { return isLoaded; }),
                                 [](const MessagesPageResult&, bool) { return rx::Unit{}; })
            .take(1);
      })
      .subscribe(
          [weak, currentState](const rx::Unit&) {
            // Reached once for each dialog id whose first page came through. If the stream itself
            // fails, the handler below shows the connection error and the page is not initialised;
            // the error also ends this subscription, so loading resumes only with another
            // loadMessages call.
            auto self = weak.lock();
            if (!self) return;
            currentState->showState(NavigationViewState::hide());
            self->initPage();
          },
          [currentState](std::exception_ptr) { currentState->showState(NavigationViewState::connectError()); })
      .disposed(loadMessagesDisposeBag_);

  // Welcome message while no dialog is open.
  auto welcome = welcomeMessages();
  auto messages = context_.messages;
  auto dialogs = context_.dialogs;
  dialogIds.filter([](const std::optional<std::string>& id) { return !id.has_value(); })
      .flatMapLatest([loaded, welcome](const std::optional<std::string>&) {
        // take(1) uses the load flag only as a gate: once it has opened, later changes of the flag
        // do not restart the welcome stream.
        return loaded.filter([](bool isLoaded) { return isLoaded; }).take(1).flatMapLatest([welcome](bool) {
          return welcome;
        });
      })
      .subscribe([weak, currentState, messages, dialogs](const std::shared_ptr<Message>& message) {
        auto self = weak.lock();
        if (!self) return;
        RepositoryMessageStore store(dialogs, messages);
        // The copy already in dialog "0", if any, is looked up before the new message is written
        // and goes along with it.
        storeMessage(message, messages->repository("0")->find(*message), store);
        currentState->showState(NavigationViewState::hide());
        self->initPage();
      })
      .disposed(loadMessagesDisposeBag_);
}

// Called for every dialog id while the page is initialised, so the same id can come again; the
// page is then emptied and filled anew.
void MessageListPresenter::showDialog(const std::optional<std::string>& dialogId) {
  // Ends the previous dialog's subscription first, so its list cannot add messages while the page
  // is being emptied.
  dialogDisposeBag_ = rx::DisposeBag();
  auto page = webViewPresenter_->object();
  for (const auto& shown : webViewPresenter_->displayedMessages) {
    if (page && shown) page->deleteMessage(shown->id);
  }
  // Cleared only after the loop, which needs the ids to delete the messages from the page one by
  // one. It happens without a page too, so the next list is compared with an empty one.
  webViewPresenter_->displayedMessages.clear();

  std::weak_ptr<MessageListPresenter> weak = weak_from_this();
  // Takes the presenter as an argument instead of capturing it, so the subscriptions that store
  // this lambda do not keep the presenter alive.
  auto hideLoader = [](MessageListPresenter& self) {
    if (auto shownPage = self.webViewPresenter_->object()) {
      shownPage->evaluate(std::string(kHideBackContentLoader), "hideBackContentLoader");
    }
  };
  // With no dialog open, the welcome message is built and shown directly, without reading the copy
  // stored in dialog "0".
  if (!dialogId) {
    welcomeMessages()
        .flatMapLatest([](const std::shared_ptr<Message>& message) {
          return makeEntities(std::vector<std::shared_ptr<Message>>{message});
        })
        .subscribe([weak, hideLoader](const std::vector<std::shared_ptr<MessageEntity>>& entities) {
          auto self = weak.lock();
          if (!self) return;
          self->webViewPresenter_->update(entities);
          hideLoader(*self);
        })
        .disposed(dialogDisposeBag_);
    return;
  }
  // A new follower for each call, owned by the subscription alone: replacing dialogDisposeBag_
  // releases it, and nothing it remembers carries over to the next dialog.
  auto follower = std::make_shared<ChatPageListFollower>(webViewPresenter_);
  context_.messages->repository(*dialogId)
      ->messages()
      .asObservable()
      .subscribe([weak, follower, hideLoader](const MessageList& list) {
        auto self = weak.lock();
        if (!self) return;
        follower->show(list);
        hideLoader(*self);
      })
      .disposed(dialogDisposeBag_);
}

}  // namespace wombat

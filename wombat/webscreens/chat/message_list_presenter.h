#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/navigation/presenter.h"
#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"
#include "wombat/webscreens/messages/message_paging.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace wombat {

/// Decides what the chat screen's page shows: once the page has loaded it loads the open dialog's
/// first page of messages (or stores a welcome message when no dialog is open), initialises the
/// page and from then on shows the dialog's list. It also shows screen states on the screen's
/// navigation view, reloads the page on a retry and marks the dialog read whenever the screen
/// appears. One of the chat flow's steppers: it passes on the page presenters' steps. Make it with
/// `make`; its handlers hold it weakly. Main thread only.
class MessageListPresenter : public WeakObjectPresenter<MessageListScreen>,
                             public flow::RelayStepper,
                             public std::enable_shared_from_this<MessageListPresenter> {
 public:
  /// `webViewPresenter` drives the chat page (a new one over the same state when null); requests
  /// and lists go through `context` (its repositories present), the welcome message reads `messenger`.
  static std::shared_ptr<MessageListPresenter> make(std::shared_ptr<MessageListWebViewPresenter> webViewPresenter,
                                                    MessagePagingContext context,
                                                    std::shared_ptr<MessengerRepository> messenger);
  /// Use `make`.
  MessageListPresenter(std::shared_ptr<MessageListWebViewPresenter> webViewPresenter, MessagePagingContext context,
                       std::shared_ptr<MessengerRepository> messenger);

  void attach(std::shared_ptr<MessageListScreen> screen) override;
  /// Loads the first page of the open dialog (or the welcome message) and initialises the page;
  /// ends what an earlier call started.
  void loadMessages();

  /// The text of the welcome message without messenger settings.
  static constexpr const char* kNoWelcomeText = "message body not found";
  /// The welcome message for `messenger` with the avatar URL `avatar`: an operator's message in
  /// dialog "0" with id "0".
  static std::shared_ptr<Message> welcomeMessage(const std::optional<Messenger>& messenger, const std::string& avatar);

  const std::shared_ptr<MessageListWebViewPresenter>& webViewPresenter() const { return webViewPresenter_; }
  /// True once the page has been initialised.
  rx::ReadOnlyCell<bool> webViewIsInit() const { return webViewIsInit_.readOnly(); }

 private:
  void showDialog(const std::optional<std::string>& dialogId);
  rx::Observable<std::shared_ptr<Message>> welcomeMessages() const;
  void initPage();

  std::shared_ptr<MessageListWebViewPresenter> webViewPresenter_;
  MessagePagingContext context_;
  std::shared_ptr<MessengerRepository> messenger_;
  rx::DisposeBag dialogDisposeBag_;
  rx::DisposeBag loadMessagesDisposeBag_;
  rx::DisposeBag disposeBag_;
  // The one read-marking subscription, replaced on every appearance of the screen.
  rx::SerialDisposable markRead_;
  rx::Cell<bool> webViewIsInit_{false};
};

}  // namespace wombat

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wombat/model/message.h"
#include "wombat/model/person.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/screens_core/navigation_view_state.h"

namespace wombat {

/// A new status word for a message already shown: (message id, status).
using MessageStatusUpdate = std::pair<std::string, std::string>;
/// An operator together with the dialog it was looked up for.
using DialogAdmin = std::pair<std::shared_ptr<Admin>, std::optional<std::string>>;

/// What the chat shows right now: the open dialog and its operator, whether the chat window is
/// open, the chat screen's state, typing and message-status events, the paging position of the
/// open dialog and the message bubbles the user closed. Also owns the stored "dialogId" and
/// "closedMessages" keys.
///
/// `reset()` replaces the `dialogId` and `admin` cells: take them from the repository each time,
/// never keep them.
class CurrentStateRepository : public std::enable_shared_from_this<CurrentStateRepository> {
 public:
  static CurrentStateRepository& shared() { return *sharedPtr(); }
  static const std::shared_ptr<CurrentStateRepository>& sharedPtr();

  /// Reads the stored closed-message ids from `defaults` into `closedMessages` before returning.
  /// Make it with std::make_shared.
  explicit CurrentStateRepository(std::shared_ptr<storage::UserDefaults> defaults);
  CurrentStateRepository(const CurrentStateRepository&) = delete;
  CurrentStateRepository& operator=(const CurrentStateRepository&) = delete;

  rx::ReadOnlyCell<std::optional<std::string>> dialogId() const { return dialogId_.readOnly(); }
  rx::ReadOnlyCell<std::shared_ptr<Admin>> admin() const { return admin_.readOnly(); }
  rx::ReadOnlyEventStream<NavigationViewState> state() const { return state_.readOnly(); }
  rx::ReadOnlyEventStream<std::shared_ptr<Message>> typingIndicator() const { return typingIndicator_.readOnly(); }
  rx::ReadOnlyEventStream<MessageStatusUpdate> updateMessageStatus() const { return updateMessageStatus_.readOnly(); }
  rx::ReadOnlyCell<std::optional<std::vector<std::string>>> closedMessages() const {
    return closedMessages_.readOnly();
  }
  rx::ReadOnlyCell<bool> isOpen() const { return isOpen_.readOnly(); }

  /// Where the next older page of the open dialog's messages starts.
  const std::optional<std::string>& paginatePosition() const { return paginatePosition_; }
  void setPaginatePosition(std::optional<std::string> position) { paginatePosition_ = std::move(position); }

  /// Publishes `shown` on `state` for the chat screen's header.
  void showState(const NavigationViewState& shown) { state_.accept(shown); }
  /// Publishes a typing indicator (or its end) on `typingIndicator`.
  void showTypingIndicator(const std::shared_ptr<Message>& indicator) { typingIndicator_.accept(indicator); }
  /// Publishes a message's new delivery status on `updateMessageStatus`.
  void publishMessageStatus(const MessageStatusUpdate& update) { updateMessageStatus_.accept(update); }
  /// Publishes whether the chat window is open.
  void setOpen(bool open);
  /// Stores `id` among the closed bubbles (nothing for none) and publishes the stored list again.
  void closeMessage(const std::optional<std::string>& id);
  /// New `dialogId` and `admin` cells holding none, and no paging position. Observers of the old
  /// cells hear nothing more.
  void reset();

  /// Stores a present id under "dialogId", then publishes it (or none) into `dialogId`.
  void saveOpenDialogId(const std::optional<std::string>& id);
  /// Publishes the admin of every pair into `admin`, then passes the pair on.
  rx::Observable<DialogAdmin> publishDialogAdmin(const rx::Observable<DialogAdmin>& admins);
  /// For every trigger, follows the `dialogId` cell of that moment.
  template <class T>
  rx::Observable<std::optional<std::string>> currentDialogIdObservable(const rx::Observable<T>& triggers);

  const std::shared_ptr<storage::UserDefaults>& defaults() const { return defaults_; }

 private:
  rx::DisposeBag disposeBag_;
  std::shared_ptr<storage::UserDefaults> defaults_;
  rx::Cell<std::optional<std::string>> dialogId_{std::nullopt};
  std::optional<std::string> paginatePosition_;
  rx::Cell<std::shared_ptr<Admin>> admin_{nullptr};
  rx::EventStream<NavigationViewState> state_;
  rx::EventStream<std::shared_ptr<Message>> typingIndicator_;
  rx::EventStream<MessageStatusUpdate> updateMessageStatus_;
  rx::Cell<std::optional<std::vector<std::string>>> closedMessages_{std::nullopt};
  rx::Cell<bool> isOpen_{false};
};

/// The ids stored under "closedMessages" when called (the empty list for a missing or malformed
/// value): one value, then completion.
rx::Observable<std::vector<std::string>> closedMessagesFromDefaults(const storage::UserDefaults& defaults);
/// Appends `id` to the stored "closedMessages" unless it is there already (one locked
/// read-modify-write); nothing for none.
void storeClosedMessageId(storage::UserDefaults& defaults, const std::optional<std::string>& id);

template <class T>
rx::Observable<std::optional<std::string>> CurrentStateRepository::currentDialogIdObservable(
    const rx::Observable<T>& triggers) {
  std::weak_ptr<CurrentStateRepository> weak = weak_from_this();
  return triggers.flatMap([weak](const T&) {
    auto self = weak.lock();
    return self ? self->dialogId().asObservable() : rx::Observable<std::optional<std::string>>::empty();
  });
}

}  // namespace wombat

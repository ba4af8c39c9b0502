#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/listed_dialogs.h"
#include "wombat/state/popup_repository.h"

namespace wombat {

/// The user's conversations, in memory, in the order this device last changed them. Every change
/// publishes the list as a new immutable snapshot that shares all but a chunk or two with the one
/// before, so a change costs about the same with ten dialogs as with thousands.
class DialogRepository : public std::enable_shared_from_this<DialogRepository> {
 public:
  /// Current Unix time in seconds.
  using UnixClock = std::function<double()>;

  static DialogRepository& shared() { return *sharedPtr(); }
  static const std::shared_ptr<DialogRepository>& sharedPtr();

  /// Expiries compare against `currentState`'s open dialog and announce on `popups`; `unixTime`
  /// tells the time expiry dates are measured against. Make it with std::make_shared.
  DialogRepository(std::shared_ptr<CurrentStateRepository> currentState, std::shared_ptr<PopupRepository> popups,
                   UnixClock unixTime = systemUnixTime);
  DialogRepository(const DialogRepository&) = delete;
  DialogRepository& operator=(const DialogRepository&) = delete;

  static double systemUnixTime();

  /// Moves the first dialog with `dialogId` to the end, read (both unread counters 0, `lastUpdate`
  /// plus one), publishes the list, then the id on `dialogReaded`. An unknown id changes nothing
  /// and publishes nothing.
  void markRead(const std::string& dialogId);
  /// Merges a message that has just arrived into its dialog, which moves to the end.
  void update(const std::shared_ptr<Message>& message);
  /// One more unread message for the user in that dialog, which moves to the end.
  void incrementUnread(const std::optional<std::string>& dialogId);
  /// Appends each given dialog whose id is not listed yet; publishes also when nothing was added.
  void appendNew(const std::vector<Dialog>& dialogs);
  /// Removes every dialog with `dialog`'s id; publishes also when nothing was removed.
  void remove(const Dialog& dialog);
  /// Publishes the empty list and restarts paging; pending expiries stay.
  void reset();

  /// Schedules the expiry of `dialog` when it has an expiration time above 0 (used by `AddDialogs`).
  void scheduleExpiry(const Dialog& dialog);

  /// The id `markRead` marked read.
  rx::ReadOnlyEventStream<std::optional<std::string>> dialogReaded() const { return dialogReaded_.readOnly(); }
  rx::ReadOnlyCell<ListedDialogs> dialogs() const { return dialogs_.readOnly(); }
  rx::ReadOnlyCell<bool> loading() const { return loading_.readOnly(); }
  /// The "after" position of the next page of the conversation list.
  const std::optional<std::string>& paginatePosition() const { return paginatePosition_; }
  void setPaginatePosition(std::optional<std::string> position) { paginatePosition_ = std::move(position); }
  /// Random ids of the messages already counted into a dialog's `partsCount`.
  const std::unordered_set<std::int64_t>& updatedRandomId() const { return updatedRandomId_; }

  const std::shared_ptr<CurrentStateRepository>& currentState() const { return currentState_; }
  const std::shared_ptr<PopupRepository>& popups() const { return popups_; }

 private:
  using Stamps = std::vector<ListedDialogs::Stamp>;  // ascending, so in list order

  /// Replaces the first dialog with `id` by `change(copy)` and moves it to the end; false when no
  /// dialog has that id (nothing is published then).
  bool changeAndMoveToEnd(const std::string& id, const std::function<void(Dialog&)>& change);
  /// The first listed dialog with `id`, or null.
  const Dialog* firstWithId(const std::string& id) const;
  /// `list` without every dialog of `stamps`.
  static ListedDialogs without(ListedDialogs list, const Stamps& stamps);
  /// Makes `list` current and hands it to the cell's observers.
  void publish(ListedDialogs list);

  rx::DisposeBag disposeBag_;
  rx::EventStream<std::optional<std::string>> dialogReaded_;
  // The list last published. Lists are immutable, so observers that keep one, or that change the
  // repository while it is being delivered, never see it change under them.
  ListedDialogs list_;
  // The stamps of the listed dialogs under each id (a list should name an id once): lookups need
  // no walk of the list.
  std::unordered_map<std::string, Stamps> ids_;
  rx::Cell<ListedDialogs> dialogs_{ListedDialogs{}};
  rx::Cell<bool> loading_{false};
  std::optional<std::string> paginatePosition_{std::string()};
  std::unordered_set<std::int64_t> updatedRandomId_;

  std::shared_ptr<CurrentStateRepository> currentState_;
  std::shared_ptr<PopupRepository> popups_;
  UnixClock unixTime_;
};

/// A piece of work run once.
class UseCaseProtocol {
 public:
  virtual ~UseCaseProtocol() = default;
  virtual void execute() = 0;
};

/// Merges new dialogs into the repository and schedules the removal of those that expire.
class AddDialogs : public UseCaseProtocol {
 public:
  AddDialogs(std::vector<Dialog> dialogs, std::shared_ptr<DialogRepository> repository)
      : dialogs_(std::move(dialogs)), repository_(std::move(repository)) {}
  void execute() override;

 private:
  std::vector<Dialog> dialogs_;
  std::shared_ptr<DialogRepository> repository_;
};

}  // namespace wombat

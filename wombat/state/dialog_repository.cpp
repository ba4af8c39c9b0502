#include "wombat/state/dialog_repository.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/runloop/main_thread.h"

namespace wombat {
namespace {

// Far enough that it never fires in practice, near enough that the timer's clock arithmetic
// cannot overflow on an absurd expiry date from the network.
constexpr double kLongestExpiryDelaySeconds = 10.0 * 365 * 24 * 3600;

}  // namespace

const std::shared_ptr<DialogRepository>& DialogRepository::sharedPtr() {
  static const auto* instance = new std::shared_ptr<DialogRepository>(
      std::make_shared<DialogRepository>(CurrentStateRepository::sharedPtr(), PopupRepository::sharedPtr()));
  return *instance;
}

DialogRepository::DialogRepository(std::shared_ptr<CurrentStateRepository> currentState,
                                   std::shared_ptr<PopupRepository> popups, UnixClock unixTime)
    : currentState_(std::move(currentState)), popups_(std::move(popups)), unixTime_(std::move(unixTime)) {}

double DialogRepository::systemUnixTime() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

const Dialog* DialogRepository::firstWithId(const std::string& id) const {
  auto found = ids_.find(id);
  if (found == ids_.end() || found->second.empty()) return nullptr;
  const auto position = list_.positionOf(found->second.front());
  return position ? &list_[*position] : nullptr;
}

ListedDialogs DialogRepository::without(ListedDialogs list, const Stamps& stamps) {
  for (const auto stamp : stamps) {
    if (auto position = list.positionOf(stamp)) list = list.erased(*position);
  }
  return list;
}

bool DialogRepository::changeAndMoveToEnd(const std::string& id, const std::function<void(Dialog&)>& change) {
  const Dialog* first = firstWithId(id);
  if (!first) return false;
  // A new record: the published ones are shared by every list that holds them and never change.
  auto changed = std::make_shared<Dialog>(*first);
  change(*changed);
  // Other dialogs with the id (a list should have none) leave; the first one is the one kept.
  auto& stamps = ids_[id];
  ListedDialogs list = without(list_, stamps).appended({std::move(changed)});
  stamps.assign(1, list.stampAt(list.size() - 1));
  publish(std::move(list));
  return true;
}

void DialogRepository::publish(ListedDialogs list) {
  list_ = std::move(list);
  dialogs_.accept(list_);
}

void DialogRepository::markRead(const std::string& dialogId) {
  WOMBAT_ASSERT_MAIN();
  const bool found = changeAndMoveToEnd(dialogId, [](Dialog& dialog) {
    dialog.lastUpdate += 1;
    dialog.unreadPartsCount = 0;
    dialog.userUnreadCount = 0;
  });
  if (found) dialogReaded_.accept(dialogId);
}

void DialogRepository::update(const std::shared_ptr<Message>& message) {
  WOMBAT_ASSERT_MAIN();
  if (!message || !message->conversation) return;
  const Dialog* target = firstWithId(*message->conversation);
  if (!target) return;
  if (target->partLast && target->partLast->id == message->id) return;

  changeAndMoveToEnd(*message->conversation, [&](Dialog& dialog) {
    if (!updatedRandomId_.count(message->randomId)) {
      dialog.partsCount += 1;
      if (message->randomId > 0) updatedRandomId_.insert(message->randomId);
    }
    if (message->type == "reply_admin" || message->type == "auto_reply") dialog.unreadPartsCount += 1;
    dialog.partLast = message;
    dialog.lastUpdate = message->created;
    dialog.bodyJson = message->bodyJson;
  });
}

void DialogRepository::incrementUnread(const std::optional<std::string>& dialogId) {
  WOMBAT_ASSERT_MAIN();
  if (!dialogId) return;
  changeAndMoveToEnd(*dialogId, [](Dialog& dialog) { dialog.userUnreadCount += 1; });
}

void DialogRepository::appendNew(const std::vector<Dialog>& dialogs) {
  WOMBAT_ASSERT_MAIN();
  // Only ids listed before the call are skipped: two new dialogs with one id are both kept.
  std::vector<ListedDialogs::Entry> added;
  for (const Dialog& dialog : dialogs) {
    auto found = ids_.find(dialog.id);
    if (found == ids_.end() || found->second.empty()) added.push_back(std::make_shared<const Dialog>(dialog));
  }
  ListedDialogs list = list_.appended(added);
  for (std::size_t i = list_.size(); i < list.size(); ++i) ids_[list[i].id].push_back(list.stampAt(i));
  publish(std::move(list));
}

void DialogRepository::remove(const Dialog& dialog) {
  WOMBAT_ASSERT_MAIN();
  auto found = ids_.find(dialog.id);  // `dialog` may be one of the listed, so it is read first
  if (found == ids_.end()) {
    publish(list_);
    return;
  }
  ListedDialogs list = without(list_, found->second);
  ids_.erase(found);
  publish(std::move(list));
}

void DialogRepository::reset() {
  WOMBAT_ASSERT_MAIN();
  ids_.clear();
  publish(ListedDialogs{});
  paginatePosition_ = std::string();
}

void DialogRepository::scheduleExpiry(const Dialog& dialog) {
  WOMBAT_ASSERT_MAIN();
  if (!dialog.expirationTime || *dialog.expirationTime <= 0) return;
  double seconds = std::trunc(static_cast<double>(*dialog.expirationTime) - unixTime_());
  if (!(seconds < kLongestExpiryDelaySeconds)) seconds = kLongestExpiryDelaySeconds;
  // The cell of this moment: after a reset() the expiry still sees the replaced cell's last value.
  auto openDialog = currentState_->dialogId();
  auto expire = [weak = weak_from_this(), dialog, openDialog] {
    auto self = weak.lock();
    if (!self) return;
    if (openDialog.value() == dialog.id) return;  // the open dialog does not expire
    self->popups_->requestDismissal(dialog.id);
    self->remove(dialog);
  };
  auto& queue = runloop::MainQueue::shared();
  if (seconds <= 0) {
    queue.post(std::move(expire));
  } else {
    queue.postAfter(std::chrono::duration_cast<runloop::Duration>(std::chrono::duration<double>(seconds)),
                    std::move(expire));
  }
}

void AddDialogs::execute() {
  repository_->appendNew(dialogs_);
  for (const Dialog& dialog : dialogs_) repository_->scheduleExpiry(dialog);
}

}  // namespace wombat

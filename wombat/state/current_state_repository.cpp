/*
 * Holds the open dialog, its operator and the closed bubbles in cells, and writes the dialog id
 * and the closed ids to the user defaults. Closing a bubble stores the id first and then reads the
 * list back into the cell, so observers get what is stored. The stored dialog id is not read back
 * here: the cell starts with none. Methods that assert the main thread must be called there.
 */
#include "wombat/state/current_state_repository.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"

namespace wombat {
namespace {

constexpr const char* kDialogIdKey = "dialogId";
constexpr const char* kClosedMessagesKey = "closedMessages";

}  // namespace

const std::shared_ptr<CurrentStateRepository>& CurrentStateRepository::sharedPtr() {
  // The pointer is never deleted, so the shared instance stays usable while other statics are
  // destroyed at exit.
  static const auto* instance = new std::shared_ptr<CurrentStateRepository>(
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard()));
  return *instance;
}

CurrentStateRepository::CurrentStateRepository(std::shared_ptr<storage::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {
  // The stream is synchronous, so the stored list is in place before construction ends.
  auto cell = closedMessages_;
  closedMessagesFromDefaults(*defaults_)
      .subscribe([cell](const std::vector<std::string>& ids) mutable { cell.accept(ids); })
      .disposed(disposeBag_);
}

void CurrentStateRepository::setOpen(bool open) {
  WOMBAT_ASSERT_MAIN();
  isOpen_.accept(open);
}

void CurrentStateRepository::closeMessage(const std::optional<std::string>& id) {
  WOMBAT_ASSERT_MAIN();
  storeClosedMessageId(*defaults_, id);
  auto cell = closedMessages_;
  closedMessagesFromDefaults(*defaults_)
      .subscribe([cell](const std::vector<std::string>& ids) mutable { cell.accept(ids); })
      .disposed(disposeBag_);
}

void CurrentStateRepository::reset() {
  WOMBAT_ASSERT_MAIN();
  // Assigning new cells, rather than accepting none into the old ones, is what cuts off earlier
  // observers. The closed messages, `isOpen_`, the event streams and the stored dialog id are left
  // as they are.
  dialogId_ = rx::Cell<std::optional<std::string>>(std::nullopt);
  paginatePosition_.reset();
  admin_ = rx::Cell<std::shared_ptr<Admin>>(nullptr);
}

void CurrentStateRepository::saveOpenDialogId(const std::optional<std::string>& id) {
  WOMBAT_ASSERT_MAIN();
  // None clears the cell but not the store: after "d1" and then none, the defaults still hold
  // "d1".
  if (id) defaults_->set(kDialogIdKey, storage::Value(*id));
  dialogId_.accept(id);
}

rx::Observable<DialogAdmin> CurrentStateRepository::publishDialogAdmin(const rx::Observable<DialogAdmin>& admins) {
  // Held weakly so that a long-lived stream does not keep the repository alive. Once it is gone,
  // pairs still pass through but are published nowhere.
  std::weak_ptr<CurrentStateRepository> weak = weak_from_this();
  return admins.doOnNext([weak](const DialogAdmin& pair) {
    // The cell of the moment: reset() may have replaced it since the stream was made.
    if (auto self = weak.lock()) self->admin_.accept(pair.first);
  });
}

rx::Observable<std::vector<std::string>> closedMessagesFromDefaults(const storage::UserDefaults& defaults) {
  std::vector<std::string> ids;
  if (std::optional<storage::Value> stored = defaults.value(kClosedMessagesKey)) {
    ids = stored->asStringArray().value_or(std::vector<std::string>{});
  }
  return rx::Observable<std::vector<std::string>>::just(std::move(ids));
}

void storeClosedMessageId(storage::UserDefaults& defaults, const std::optional<std::string>& id) {
  if (!id) return;
  defaults.update([&](storage::Dictionary& content) {
    std::vector<std::string> ids;
    if (auto it = content.find(kClosedMessagesKey); it != content.end()) {
      // A stored value of another kind counts as an empty list and is replaced: `true` followed by
      // closing "m9" leaves just "m9".
      ids = it->second.asStringArray().value_or(std::vector<std::string>{});
    }
    // A duplicate leaves the content and its order untouched.
    if (std::find(ids.begin(), ids.end(), *id) != ids.end()) return false;
    ids.push_back(*id);
    content.insert_or_assign(kClosedMessagesKey, storage::stringArray(ids));
    return true;
  });
}

}  // namespace wombat

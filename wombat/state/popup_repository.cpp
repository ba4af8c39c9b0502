/*
 * Keeps one cell per pop-up id and announces arrivals and dismissals on two separate streams.
 * `add` stores the cell before announcing, so an observer of the arrival can look it up at once.
 * Ids are not removed, even when their pop-ups are dismissed.
 */
#include "wombat/state/popup_repository.h"

#include "wombat/platform/runloop/main_thread.h"

namespace wombat {

const std::shared_ptr<PopupRepository>& PopupRepository::sharedPtr() {
  static const auto* instance = new std::shared_ptr<PopupRepository>(std::make_shared<PopupRepository>());
  return *instance;
}

void PopupRepository::add(const std::shared_ptr<Popup>& popup) {
  WOMBAT_ASSERT_MAIN();
  if (!popup) return;
  auto entity = std::make_shared<PopupEntity>(popup->id, popup->json, 0.0);
  // A new cell rather than a new value: subscribers to an earlier cell under this id are not told
  // of the new pop-up.
  activePopups_.insert_or_assign(popup->id, rx::Cell<std::shared_ptr<PopupEntity>>(std::move(entity)));
  incomingPopup_.accept(popup);
}

void PopupRepository::updateHeight(const std::string& id, double height) {
  WOMBAT_ASSERT_MAIN();
  auto it = activePopups_.find(id);
  if (it == activePopups_.end()) return;
  const auto entity = it->second.value();
  // A measurement arriving after `dismissAll` finds no entity and is dropped.
  if (!entity) return;
  entity->height = height;
  // The entity was changed in place, so accepting the same pointer again is what notifies
  // observers.
  it->second.accept(entity);
}

void PopupRepository::dismissAll() {
  WOMBAT_ASSERT_MAIN();
  // A copy: an observer of the dismissal may add a pop-up.
  auto active = activePopups_;
  for (auto& [popupId, entity] : active) {
    dissmissPopup_.accept(popupId);
    entity.accept(nullptr);
  }
}

std::map<std::string, rx::ReadOnlyCell<std::shared_ptr<PopupEntity>>> PopupRepository::activePopups() const {
  std::map<std::string, rx::ReadOnlyCell<std::shared_ptr<PopupEntity>>> views;
  for (const auto& [id, cell] : activePopups_) views.emplace(id, cell.readOnly());
  return views;
}

std::optional<rx::ReadOnlyCell<std::shared_ptr<PopupEntity>>> PopupRepository::activePopup(
    const std::string& id) const {
  auto it = activePopups_.find(id);
  if (it == activePopups_.end()) return std::nullopt;
  return it->second.readOnly();
}

}  // namespace wombat

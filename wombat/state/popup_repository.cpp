#include "wombat/state/popup_repository.h"

namespace wombat {

const std::shared_ptr<PopupRepository>& PopupRepository::sharedPtr() {
  static const auto* instance = new std::shared_ptr<PopupRepository>(std::make_shared<PopupRepository>());
  return *instance;
}

void PopupRepository::add(const std::shared_ptr<Popup>& popup) {
  if (!popup) return;
  auto entity = std::make_shared<PopupEntity>(popup->id, popup->json, 0.0);
  activePopups_.insert_or_assign(popup->id, rx::Cell<std::shared_ptr<PopupEntity>>(std::move(entity)));
  incomingPopup_.accept(popup);
}

std::optional<rx::Cell<std::shared_ptr<PopupEntity>>> PopupRepository::activePopup(const std::string& id) const {
  auto it = activePopups_.find(id);
  if (it == activePopups_.end()) return std::nullopt;
  return it->second;
}

}  // namespace wombat

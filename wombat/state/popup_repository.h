#pragma once

#include <map>
#include <memory>
#include <string>

#include "wombat/model/popup.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"

namespace wombat {

/// The meeting point of pop-up campaigns: keeps each arrived pop-up's displayable form under its
/// id and announces arrivals and dismissals.
class PopupRepository {
 public:
  /// The process-wide instance, made on first use.
  static PopupRepository& shared() { return *sharedPtr(); }
  static const std::shared_ptr<PopupRepository>& sharedPtr();

  PopupRepository() = default;
  PopupRepository(const PopupRepository&) = delete;
  PopupRepository& operator=(const PopupRepository&) = delete;

  /// Stores a fresh entity (height 0) for the pop-up in a new cell under its id, replacing any
  /// earlier cell, then announces the pop-up on `incomingPopup`.
  void add(const std::shared_ptr<Popup>& popup);

  /// The id of a pop-up that must close now.
  rx::ReadOnlyEventStream<std::string> dissmissPopup() const { return dissmissPopup_.readOnly(); }
  /// Every pop-up that arrives, after its entity is stored.
  rx::ReadOnlyEventStream<std::shared_ptr<Popup>> incomingPopup() const { return incomingPopup_.readOnly(); }
  /// Asks the screen of pop-up `id` to close (on `dissmissPopup`).
  void requestDismissal(const std::string& id) { dissmissPopup_.accept(id); }
  /// Sets the height the pop-up screen measured on the pop-up's entity and publishes its cell
  /// again; nothing for an unknown id or an emptied entity.
  void updateHeight(const std::string& id, double height);
  /// Announces the dismissal of every stored pop-up and empties its entity, so nothing of it can
  /// be shown again; the cells stay.
  void dismissAll();

  /// The displayable form of every pop-up received, one cell per id.
  std::map<std::string, rx::ReadOnlyCell<std::shared_ptr<PopupEntity>>> activePopups() const;
  /// The cell of pop-up `id`, if one arrived.
  std::optional<rx::ReadOnlyCell<std::shared_ptr<PopupEntity>>> activePopup(const std::string& id) const;

 private:
  rx::DisposeBag disposeBag_;
  rx::EventStream<std::string> dissmissPopup_;
  rx::EventStream<std::shared_ptr<Popup>> incomingPopup_;
  std::map<std::string, rx::Cell<std::shared_ptr<PopupEntity>>> activePopups_;
};

}  // namespace wombat

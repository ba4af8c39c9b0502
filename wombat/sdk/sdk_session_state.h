#pragma once

#include "wombat/state/user_repository.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/model/messenger.h"
#include "wombat/model/user.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/storage/user_defaults.h"

namespace wombat {

/// The observable state of the session that the facade, the runtime and the push code share:
/// the messenger settings of the application, the open dialog and whether the chat is open.
/// Stands in for the messenger and current-state repositories until they are wired in.
class SdkSessionState {
 public:
  SdkSessionState() = default;

  /// The process's state.
  static SdkSessionState& shared();

  /// The application's messenger settings; none until a setup or authentication succeeded.
  rx::Cell<std::shared_ptr<const Messenger>> messenger{nullptr};
  /// The id of the dialog open in the chat, if any.
  rx::Cell<std::optional<std::string>> dialogId{std::nullopt};
  /// Whether the chat window is open.
  rx::Cell<bool> isOpen{false};
  /// The user's dialogs as last loaded.
  rx::Cell<std::vector<std::shared_ptr<const Dialog>>> dialogs{{}};

  /// Forgets the open dialog (logout and the closing of the chat).
  void resetCurrentState();
};

/// The stored user: the id under "WombatUserId" in the standard user defaults, the token (a
/// secret) under "WombatToken" in the library's private suite, and a cell that publishes it.
class SdkUserStore {
 public:
  SdkUserStore(std::string tokenKey, std::string userIdKey,
               std::shared_ptr<storage::UserDefaults> defaults = storage::UserDefaults::standard(),
               std::shared_ptr<storage::UserDefaults> secrets = UserStore::standard().secrets);

  /// The stored user; none when no id is stored.
  std::optional<User> load() const;
  /// Stores the user (its token, or removes the token key when it has none) and publishes it.
  void save(const User& user);
  /// Removes both keys and empties the cell.
  void clear();

  rx::Cell<std::optional<User>> user{std::nullopt};

 private:
  std::string tokenKey_;
  std::string userIdKey_;
  std::shared_ptr<storage::UserDefaults> defaults_;
  std::shared_ptr<storage::UserDefaults> secrets_;
};

}  // namespace wombat

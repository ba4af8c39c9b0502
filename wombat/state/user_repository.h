#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wombat/model/user.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/storage/user_defaults.h"

namespace wombat {

/// Where the stored user lives: the id in the application's standard defaults, the session token
/// (a secret) in a private suite of the library's own, never in a shared suite.
struct UserStore {
  std::shared_ptr<storage::UserDefaults> defaults;
  std::shared_ptr<storage::UserDefaults> secrets;

  /// The standard suite and the library's private "credentials" suite.
  static UserStore standard();
};

/// The application user the service assigned, restored from and saved to the store.
class UserRepository {
 public:
  /// Publishes the stored user (if any) into `user` before returning.
  UserRepository(std::string token = "WombatToken", std::string userId = "WombatUserId",
                 UserStore store = UserStore::standard());

  /// The stored user: present only when both the id and the token are stored as text. Publishes nothing.
  std::optional<User> load() const;
  /// Stores the token (a user without one removes it) and then the id; both or neither: when the
  /// second write fails the first is undone. Then publishes the user.
  void save(const User& user);
  /// Removes the token, then the id, then publishes no user.
  void clear();

  /// The user as last loaded, saved or cleared.
  rx::ReadOnlyCell<std::optional<User>> user() const { return user_.readOnly(); }
  const std::string& tokenKey() const { return token_; }
  const std::string& userIdKey() const { return userId_; }

 private:
  std::string token_;
  std::string userId_;
  rx::Cell<std::optional<User>> user_{std::nullopt};
  UserStore store_;
};

/// Reads the stored user at each call: the one a facade keeps in its own store.
using StoredUserSource = std::function<std::optional<User>()>;

/// The user stored at the moment of the call, once, to every observer; nothing when none is stored.
rx::Observable<User> currentUserObservable(UserStore store = UserStore::standard());

}  // namespace wombat

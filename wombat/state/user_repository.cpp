#include "wombat/state/user_repository.h"

#include "wombat/platform/runloop/main_thread.h"

namespace wombat {

UserStore UserStore::standard() {
  return UserStore{storage::UserDefaults::standard(), storage::UserDefaults::privateSuite("credentials")};
}

UserRepository::UserRepository(std::string token, std::string userId, UserStore store)
    : token_(std::move(token)), userId_(std::move(userId)), store_(std::move(store)) {
  user_.accept(load());
}

std::optional<User> UserRepository::load() const {
  std::optional<std::string> id = store_.defaults->string(userId_);
  std::optional<std::string> token = store_.secrets->string(token_);
  if (!id || !token) return std::nullopt;
  return User(*id, *token, false, false, {});
}

void UserRepository::save(const User& user) {
  WOMBAT_ASSERT_MAIN();
  const bool tokenWritten =
      user.token ? store_.secrets->set(token_, storage::Value(*user.token)) : store_.secrets->remove(token_);
  const bool idWritten = tokenWritten && store_.defaults->set(userId_, storage::Value(user.id));
  if (!idWritten) {
    // Never leave half a user behind: a token without its id (or the other way round).
    store_.secrets->remove(token_);
    store_.defaults->remove(userId_);
  }
  user_.accept(user);
}

void UserRepository::clear() {
  WOMBAT_ASSERT_MAIN();
  store_.secrets->remove(token_);
  store_.defaults->remove(userId_);
  user_.accept(std::nullopt);
}

rx::Observable<User> currentUserObservable(UserStore store) {
  UserRepository repository("WombatToken", "WombatUserId", std::move(store));
  return repository.user().asObservable().compactMap([](const std::optional<User>& user) { return user; });
}

}  // namespace wombat

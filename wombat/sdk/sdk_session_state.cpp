/*
 * Holds the process-wide session state and the stored user, whose id lives in the defaults suite
 * and whose token lives in the secrets suite. Writes go to storage first and then to the cell, so
 * an observer that calls `load` finds the new values. `load` itself leaves the cell untouched.
 */
#include "wombat/sdk/sdk_session_state.h"

namespace wombat {

SdkSessionState& SdkSessionState::shared() {
  static SdkSessionState* instance = new SdkSessionState();
  return *instance;
}

void SdkSessionState::resetCurrentState() { dialogId.accept(std::nullopt); }

// `secrets_` falls back to `defaults_`, so `defaults_` must stay declared, and thus initialised,
// before it.
SdkUserStore::SdkUserStore(std::string tokenKey, std::string userIdKey,
                           std::shared_ptr<storage::UserDefaults> defaults,
                           std::shared_ptr<storage::UserDefaults> secrets)
    : tokenKey_(std::move(tokenKey)),
      userIdKey_(std::move(userIdKey)),
      defaults_(std::move(defaults)),
      secrets_(secrets ? std::move(secrets) : defaults_) {}

std::optional<User> SdkUserStore::load() const {
  if (!defaults_) return std::nullopt;
  auto id = defaults_->string(userIdKey_);
  if (!id) return std::nullopt;
  User stored;
  stored.id = *id;
  stored.token = secrets_->string(tokenKey_);
  return stored;
}

void SdkUserStore::save(const User& saved) {
  if (defaults_) {
    if (saved.token) {
      secrets_->set(tokenKey_, *saved.token);
    } else {
      // Otherwise the previous user's token would be loaded with the new id.
      secrets_->remove(tokenKey_);
    }
    defaults_->set(userIdKey_, saved.id);
  }
  user.accept(saved);
}

void SdkUserStore::clear() {
  if (defaults_) {
    secrets_->remove(tokenKey_);
    defaults_->remove(userIdKey_);
  }
  user.accept(std::nullopt);
}

}  // namespace wombat

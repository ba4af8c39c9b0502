#include "wombat/state/user_repository.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

class UserRepositoryTest : public ::testing::Test {
 protected:
  testsupport::TemporaryStore store_;
  UserStore userStore_ = UserStore::standard();

  static std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
};

TEST_F(UserRepositoryTest, LoadNeedsBothKeys) {
  struct Case {
    std::optional<std::string> id;
    std::optional<storage::Value> token;
    bool restored;
  };
  const std::vector<Case> cases = {
      {"u1", storage::Value("t1"), true},
      {"u1", std::nullopt, false},
      {std::nullopt, storage::Value("t1"), false},
      {"u1", storage::Value(42), false},  // a token of another kind is no token
  };
  for (const Case& c : cases) {
    userStore_.defaults->remove("WombatUserId");
    userStore_.secrets->remove("WombatToken");
    if (c.id) userStore_.defaults->set("WombatUserId", storage::Value(*c.id));
    if (c.token) userStore_.secrets->set("WombatToken", *c.token);
    UserRepository repository;
    EXPECT_EQ(repository.user().value().has_value(), c.restored);
    EXPECT_EQ(repository.load().has_value(), c.restored);
  }
}

TEST_F(UserRepositoryTest, RestoredUserKeepsOnlyIdAndToken) {
  UserRepository first;
  first.save(User("u7", "secret-token", true, true, {"d1"}));
  UserRepository second;
  std::optional<User> user = second.user().value();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->id, "u7");
  EXPECT_EQ(user->token, "secret-token");
  EXPECT_FALSE(user->isBanned);
  EXPECT_FALSE(user->hasConversations);
  EXPECT_TRUE(user->conversationsUnread.empty());
}

TEST_F(UserRepositoryTest, TokenLivesOnlyInThePrivateSuite) {
  UserRepository repository;
  repository.save(User("u7", "secret-token", false, false, {}));
  EXPECT_EQ(userStore_.defaults->string("WombatUserId"), "u7");
  EXPECT_FALSE(userStore_.defaults->value("WombatToken"));
  EXPECT_EQ(userStore_.secrets->string("WombatToken"), "secret-token");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(storage::UserDefaults::directory())) {
    if (entry.path() == userStore_.secrets->path() || !entry.is_regular_file()) continue;
    EXPECT_EQ(fileText(entry.path()).find("secret-token"), std::string::npos) << entry.path();
  }
}

TEST_F(UserRepositoryTest, SaveWithoutTokenLeavesNoUser) {
  UserRepository repository;
  repository.save(User("u1", "t1", false, false, {}));
  repository.save(User("u2", std::nullopt, false, false, {}));
  EXPECT_FALSE(repository.load());
  EXPECT_FALSE(userStore_.secrets->value("WombatToken"));
  ASSERT_TRUE(repository.user().value());
  EXPECT_EQ(repository.user().value()->id, "u2");
}

TEST_F(UserRepositoryTest, HalfAWriteIsUndone) {
  // The standard suite refuses the user id (a text holding a NUL cannot be stored), after the
  // token went into the private suite: the token must not stay behind alone.
  UserRepository repository;
  repository.save(User(std::string("u\0x", 3), "t1", false, false, {}));
  EXPECT_FALSE(userStore_.secrets->value("WombatToken"));
  EXPECT_FALSE(repository.load());
}

TEST_F(UserRepositoryTest, ClearOnEmptyStoreStillPublishes) {
  UserRepository repository;
  int absent = 0;
  auto subscription = repository.user().subscribe([&](const std::optional<User>& user) { absent += !user; });
  repository.clear();
  EXPECT_EQ(absent, 2);  // the replayed none and the cleared one
  repository.save(User("u1", "t1", false, false, {}));
  repository.clear();
  EXPECT_FALSE(userStore_.secrets->value("WombatToken"));
  EXPECT_FALSE(userStore_.defaults->value("WombatUserId"));
  subscription.dispose();
}

TEST_F(UserRepositoryTest, CurrentUserObservableCarriesTheUserStoredAtTheCall) {
  auto before = currentUserObservable();
  UserRepository repository;
  repository.save(User("u1", "t1", false, false, {}));
  auto after = currentUserObservable();
  int beforeCount = 0;
  std::vector<std::string> afterIds;
  auto a = before.subscribe([&](const User&) { ++beforeCount; });
  auto b = after.subscribe([&](const User& user) { afterIds.push_back(user.id); });
  auto c = after.subscribe([&](const User& user) { afterIds.push_back(user.id); });
  repository.save(User("u2", "t2", false, false, {}));
  EXPECT_EQ(beforeCount, 0);
  EXPECT_EQ(afterIds, (std::vector<std::string>{"u1", "u1"}));
  a.dispose();
  b.dispose();
  c.dispose();
}

}  // namespace
}  // namespace wombat

/*
 * Checks the main colour before settings arrive, then after a series of updates to one repository,
 * ending with a valid colour.
 */
#include "wombat/state/messenger_repository.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

TEST(MessengerRepositoryTest, MainColorFallsBackToBlack) {
  MessengerRepository repo;
  const Color black(0, 0, 0, 1);
  EXPECT_EQ(repo.mainColor(), black);
  // "#12345" has five digits, one short of the six in "#FF0000".
  const std::vector<std::pair<std::string, std::optional<Color>>> cases = {
      {"", black}, {"#12345", black}, {"not a colour", black}, {"#FF0000", Color::fromHex("#FF0000")}};
  for (const auto& [text, expected] : cases) {
    Messenger settings;
    settings.color = text;
    repo.update(settings);
    EXPECT_EQ(repo.mainColor(), *expected) << text;
  }
}

}  // namespace
}  // namespace wombat

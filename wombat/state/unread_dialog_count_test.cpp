#include "wombat/state/unread_dialog_count.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

std::vector<Dialog> dialogsWithUnread(std::vector<int> counts) {
  std::vector<Dialog> dialogs(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) dialogs[i].userUnreadCount = counts[i];
  return dialogs;
}

TEST(UnreadDialogCount, CountsDialogsWithUnreadMessagesNotTheMessages) {
  const std::vector<std::pair<std::vector<int>, int>> cases = {
      {{}, 0}, {{0, 0}, 0}, {{3, 0, 1}, 2}, {{5}, 1}, {{-2, 0, 7}, 1},
  };
  for (const auto& [counts, expected] : cases) {
    EXPECT_EQ(unreadDialogCount(dialogsWithUnread(counts)), expected) << ::testing::PrintToString(counts);
  }
}

}  // namespace
}  // namespace wombat

#include "wombat/state/unread_dialog_count.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

ListedDialogs dialogsWithUnread(const std::vector<int>& counts) {
  std::vector<Dialog> dialogs(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) dialogs[i].userUnreadCount = counts[i];
  return ListedDialogs(dialogs);
}

/// A list longer than one chunk, with unread dialogs on both sides of each chunk boundary, so a
/// count that stops at the first chunk (or skips a chunk's first or last dialog) comes out short.
std::vector<int> countsAcrossChunks() {
  const auto chunk = ListedDialogs::kChunkSize;
  std::vector<int> counts(2 * chunk + 5, 0);
  for (auto at : {std::size_t{0}, chunk - 1, chunk, 2 * chunk - 1, 2 * chunk, counts.size() - 1}) counts[at] = 1;
  return counts;
}

TEST(UnreadDialogCount, CountsDialogsWithUnreadMessagesNotTheMessages) {
  const std::vector<std::pair<std::vector<int>, int>> cases = {
      {{}, 0}, {{0, 0}, 0}, {{3, 0, 1}, 2}, {{5}, 1}, {{-2, 0, 7}, 1}, {countsAcrossChunks(), 6},
  };
  for (const auto& [counts, expected] : cases) {
    EXPECT_EQ(unreadDialogCount(dialogsWithUnread(counts)), expected) << ::testing::PrintToString(counts);
  }
}

}  // namespace
}  // namespace wombat

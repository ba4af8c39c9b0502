#include "wombat/button/newest_unread_dialog.h"

#include <gtest/gtest.h>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/popup_repository.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

Dialog dialog(const std::string& id, std::int64_t unread, std::int64_t lastUpdate, std::int64_t unreadParts = 0) {
  Dialog d;
  d.id = id;
  d.userUnreadCount = unread;
  d.unreadPartsCount = unreadParts;
  d.lastUpdate = lastUpdate;
  d.partLast = std::make_shared<Message>();
  d.partLast->id = "m-" + id;
  return d;
}

std::string idOf(const std::optional<Dialog>& d) { return d ? d->id : "none"; }

/// Read dialogs over more than two chunks of a list, newer than any unread one so that a choice
/// that looked at them would show, with `placed` put at the given positions.
std::vector<Dialog> acrossChunks(const std::vector<std::pair<std::size_t, Dialog>>& placed) {
  std::vector<Dialog> dialogs;
  for (std::size_t i = 0; i < 2 * ListedDialogs::kChunkSize + 3; ++i) {
    dialogs.push_back(dialog("read" + std::to_string(i), 0, 100));
  }
  for (const auto& [at, placedDialog] : placed) dialogs[at] = placedDialog;
  return dialogs;
}

TEST(NewestUnreadDialogTest, ChoiceTable) {
  constexpr auto kChunk = ListedDialogs::kChunkSize;
  struct Case {
    const char* name;
    std::vector<Dialog> dialogs;
    std::vector<std::string> closed;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", {}, {}, "none"},
      {"nothing unread", {dialog("a", 0, 5), dialog("b", -1, 9)}, {}, "none"},
      {"newest wins", {dialog("a", 1, 5), dialog("b", 2, 9), dialog("c", 1, 7)}, {}, "b"},
      {"closed newest is skipped", {dialog("a", 1, 5), dialog("b", 2, 9), dialog("c", 1, 7)}, {"m-b"}, "c"},
      {"tie goes to the earlier", {dialog("a", 1, 9), dialog("b", 1, 9)}, {}, "a"},
      {"only the user's unread count counts", {dialog("a", 1, 1, 0), dialog("b", 0, 9, 4)}, {}, "a"},
      {"another dialog's id changes nothing", {dialog("a", 1, 5)}, {"m-x", "a"}, "a"},
      {"newest in a later chunk", acrossChunks({{0, dialog("a", 1, 5)}, {kChunk + 1, dialog("b", 1, 9)}}), {}, "b"},
      {"tie across a chunk boundary goes to the earlier",
       acrossChunks({{kChunk - 1, dialog("a", 1, 9)}, {kChunk, dialog("b", 1, 9)}}),
       {},
       "a"},
      {"last of the list", acrossChunks({{0, dialog("a", 1, 5)}, {2 * kChunk + 2, dialog("z", 1, 6)}}), {}, "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(idOf(newestUnreadDialog(ListedDialogs(c.dialogs), c.closed)), c.expected);
  }
  Dialog bare = dialog("bare", 1, 1);
  bare.partLast.reset();
  EXPECT_EQ(idOf(newestUnreadDialog(ListedDialogs({bare}), {"m-bare"})), "bare");
}

TEST(NewestUnreadDialogTest, StreamWaitsForClosedIdsThenFollowsEveryChange) {
  runloop::ScopedMainQueue scope;
  wombat::testsupport::TemporaryStore store;
  auto currentState = std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  auto dialogs = std::make_shared<DialogRepository>(currentState, std::make_shared<PopupRepository>());
  std::vector<std::string> seen;
  auto subscription = observeNewestUnreadDialog(*dialogs, *currentState).subscribe([&](const std::optional<Dialog>& d) {
    seen.push_back(idOf(d));
  });
  // The repository filled the closed ids from the (empty) store at its creation.
  EXPECT_EQ(seen, (std::vector<std::string>{"none"}));
  dialogs->appendNew({dialog("a", 1, 5)});
  dialogs->appendNew({dialog("b", 0, 9)});  // a new list, the same choice: delivered again
  currentState->closeMessage("m-a");
  EXPECT_EQ(seen, (std::vector<std::string>{"none", "a", "a", "none"}));
  subscription.dispose();
}

}  // namespace
}  // namespace wombat

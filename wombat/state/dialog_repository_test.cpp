/*
 * Checks how the dialog repository reorders, merges, counts and expires dialogs, and what it
 * publishes on the way. Tests change the repository directly or through `AddDialogs`, then compare
 * the current list with the events recorded from its streams. Expiries run on the manual clock of
 * the main queue, while the repository measures expiration times against `now_`. Delays are
 * therefore fixed when a dialog is merged, and fire only when a test runs or advances the queue.
 */
#include "wombat/state/dialog_repository.h"

#include <gtest/gtest.h>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;
using testsupport::makeDialog;
using testsupport::makeMessage;

// Keeps list order and repeated ids, so a comparison also catches misplaced and duplicate dialogs.
std::vector<std::string> ids(const ListedDialogs& dialogs) {
  std::vector<std::string> result;
  for (const Dialog& d : dialogs) result.push_back(d.id);
  return result;
}

class DialogRepositoryTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue scope_;
  testsupport::TemporaryStore store_;
  std::shared_ptr<CurrentStateRepository> currentState_ =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<PopupRepository> popups_ = std::make_shared<PopupRepository>();
  // The quarter second makes truncation visible: 1'000'060 is 59.75 s away and is scheduled after
  // 59 s.
  double now_ = 1'000'000.25;
  std::shared_ptr<DialogRepository> repo_ =
      std::make_shared<DialogRepository>(currentState_, popups_, [this] { return now_; });

  // Moves only the queue's clock. `now_` stays put, so a dialog merged after an advance would
  // still be measured from the starting time.
  void advance(runloop::Duration by) { scope_.manualClock()->advance(by); }
  // Returns the first dialog with the id, copied into one static object. The next successful call
  // overwrites it, so read what you need before calling again. For an unknown id the test fails
  // and the previous content comes back.
  const Dialog& dialog(const std::string& id) {
    static Dialog copy;
    for (const Dialog& d : repo_->dialogs().value()) {
      if (d.id == id) return copy = d;
    }
    ADD_FAILURE() << "no dialog " << id;
    return copy;
  }
};

TEST_F(DialogRepositoryTest, MarkReadMovesTheDialogToTheEndThenAnnouncesIt) {
  Dialog first = makeDialog("a", 10);
  first.unreadPartsCount = 3;
  first.userUnreadCount = 2;
  repo_->appendNew({first, makeDialog("b"), makeDialog("c")});
  std::vector<std::string> order;
  // The cell hands over its current list on subscribing; skip(1) drops it so that only later
  // changes are recorded.
  auto lists = repo_->dialogs().asObservable().skip(1).subscribe(
      [&](const ListedDialogs& l) { order.push_back("list:" + ids(l).back()); });
  auto readed = repo_->dialogReaded().subscribe(
      [&](const std::optional<std::string>& id) { order.push_back("read:" + id.value_or("none")); });
  repo_->markRead("a");
  // An unknown id must add neither a list nor a read event to `order`.
  repo_->markRead("zzz");
  EXPECT_EQ(order, (std::vector<std::string>{"list:a", "read:a"}));
  EXPECT_EQ(ids(repo_->dialogs().value()), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(dialog("a").lastUpdate, 11);
  EXPECT_EQ(dialog("a").unreadPartsCount, 0);
  EXPECT_EQ(dialog("a").userUnreadCount, 0);
  lists.dispose();
  readed.dispose();
}

TEST_F(DialogRepositoryTest, UpdateCountsRandomIdsOnce) {
  repo_->appendNew({makeDialog("d"), makeDialog("e")});
  auto mine = makeMessage("m1", "d", 77, "reply_user", 500);
  repo_->update(mine);
  repo_->update(makeMessage("m2", "d", 0, "reply_admin", 501));
  // By now "m2" is the last part, so the repeat gets past the check for an identical last message.
  // It becomes the last part again and takes `lastUpdate` from 501 back to 500, but 77 is already
  // counted, so `partsCount` stays at 2.
  repo_->update(mine);  // a change event for the first message
  EXPECT_EQ(dialog("d").partsCount, 2);
  EXPECT_EQ(dialog("d").partLast, mine);
  EXPECT_EQ(dialog("d").lastUpdate, 500);
  EXPECT_EQ(ids(repo_->dialogs().value()), (std::vector<std::string>{"e", "d"}));

  // A random id of 0 is never remembered, so the repeated "a1" counts again: three updates, three
  // parts. "a2" has to come between, or the repeat would be dropped as the message already last.
  auto admin = makeMessage("a1", "e", 0, "reply_admin");
  repo_->update(admin);
  repo_->update(makeMessage("a2", "e", 0, "reply_admin"));
  repo_->update(admin);
  EXPECT_EQ(dialog("e").partsCount, 3);
  EXPECT_EQ(repo_->updatedRandomId().count(77), 1u);
  EXPECT_EQ(repo_->updatedRandomId().count(0), 0u);
}

// Each type gets a dialog of its own, so counts cannot carry over from one case to the next. The
// body is taken over whatever the type.
TEST_F(DialogRepositoryTest, UpdateRaisesUnreadForOperatorTypesOnly) {
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"reply_admin", 1}, {"auto_reply", 1}, {"reply_user", 0}, {"typing_admin", 0}};
  int n = 0;
  for (const auto& [type, unread] : cases) {
    const std::string id = "d" + std::to_string(n++);
    repo_->appendNew({makeDialog(id)});
    auto message = makeMessage("m-" + id, id, 0, type);
    message->bodyJson = JsonValue::string("b");
    repo_->update(message);
    EXPECT_EQ(dialog(id).unreadPartsCount, unread) << type;
    EXPECT_EQ(dialog(id).bodyJson, JsonValue::string("b")) << type;
  }
}

TEST_F(DialogRepositoryTest, UpdatesThatPublishNothing) {
  Dialog d = makeDialog("d");
  repo_->appendNew({d});
  int published = 0;
  auto subscription = repo_->dialogs().asObservable().skip(1).subscribe([&](const ListedDialogs&) { ++published; });
  repo_->update(makeMessage(d.partLast->id, "d"));  // already the last message
  repo_->update(makeMessage("x", std::nullopt));    // no conversation
  repo_->update(makeMessage("x", "unknown"));       // no such dialog
  repo_->incrementUnread(std::nullopt);
  repo_->incrementUnread("unknown");
  EXPECT_EQ(published, 0);
  repo_->incrementUnread("d");
  EXPECT_EQ(published, 1);
  EXPECT_EQ(dialog("d").userUnreadCount, 1);
  subscription.dispose();
}

// "a" was listed before the second call and keeps its count of 5. The two "c" are compared only
// with the earlier list, not with each other, so both are added, and remove() later takes both
// out.
TEST_F(DialogRepositoryTest, AppendNewKeepsListedDialogsAsTheyAre) {
  Dialog listed = makeDialog("a");
  listed.userUnreadCount = 5;
  repo_->appendNew({listed, makeDialog("b")});
  Dialog changed = makeDialog("a");
  changed.userUnreadCount = 9;
  repo_->appendNew({changed, makeDialog("c"), makeDialog("c")});
  EXPECT_EQ(ids(repo_->dialogs().value()), (std::vector<std::string>{"a", "b", "c", "c"}));
  EXPECT_EQ(dialog("a").userUnreadCount, 5);
  repo_->remove(makeDialog("c"));
  EXPECT_EQ(ids(repo_->dialogs().value()), (std::vector<std::string>{"a", "b"}));
  repo_->setPaginatePosition("cursor");
  repo_->reset();
  EXPECT_TRUE(repo_->dialogs().value().empty());
  EXPECT_EQ(repo_->paginatePosition(), "");
}

TEST_F(DialogRepositoryTest, ExpiryInManualTime) {
  std::vector<std::string> dismissed;
  auto subscription = popups_->dissmissPopup().subscribe([&](const std::string& id) { dismissed.push_back(id); });
  // now is 1,000,000.25: 60 s ahead truncates to 59 s.
  AddDialogs({makeDialog("ahead", 0, 1'000'060), makeDialog("open", 0, 1'000'030), makeDialog("past", 0, 999'000),
              makeDialog("zero", 0, 0), makeDialog("never")},
             repo_)
      .execute();
  // Saved after scheduling on purpose: an expiry reads the open dialog when it fires, not when it
  // is set up.
  currentState_->saveOpenDialogId("open");
  // Even "past", already overdue, is only posted to the queue, so nothing is removed while
  // execute() runs.
  EXPECT_EQ(repo_->dialogs().value().size(), 5u);
  scope_.queue().runPending();  // the next turn of the main queue
  EXPECT_EQ(dismissed, (std::vector<std::string>{"past"}));
  advance(58s);
  EXPECT_EQ(dismissed.size(), 1u);
  advance(1s);
  EXPECT_EQ(dismissed, (std::vector<std::string>{"past", "ahead"}));
  EXPECT_EQ(ids(repo_->dialogs().value()), (std::vector<std::string>{"open", "zero", "never"}));
  // The expiry of "open" fired at 29 s, found its dialog open and gave up for good; it is not
  // scheduled again. "zero" and "never" had no expiry to begin with.
  advance(std::chrono::hours(24 * 365));
  EXPECT_EQ(ids(repo_->dialogs().value()), (std::vector<std::string>{"open", "zero", "never"}));
  subscription.dispose();
}

// The expiry holds on to the cell that was current when it was scheduled. That cell still says "d"
// after the reset, so the dialog counts as open and survives its 9 s delay.
TEST_F(DialogRepositoryTest, ExpiryListensToTheCellOfItsMoment) {
  currentState_->saveOpenDialogId("d");
  AddDialogs({makeDialog("d", 0, 1'000'010)}, repo_).execute();
  currentState_->reset();  // the new cell holds none, the old one still "d"
  advance(20s);
  EXPECT_EQ(repo_->dialogs().value().size(), 1u);
}

// The second merge adds no dialog but still schedules a second expiry. Both outlive reset() and
// request a dismissal each, although the list is empty by then.
TEST_F(DialogRepositoryTest, MergedTwiceExpiresTwiceAndResetCancelsNothing) {
  std::vector<std::string> dismissed;
  auto subscription = popups_->dissmissPopup().subscribe([&](const std::string& id) { dismissed.push_back(id); });
  AddDialogs({makeDialog("d", 0, 1'000'005)}, repo_).execute();
  AddDialogs({makeDialog("d", 0, 1'000'005)}, repo_).execute();
  repo_->reset();
  advance(10s);
  EXPECT_EQ(dismissed, (std::vector<std::string>{"d", "d"}));
  subscription.dispose();
}

// The delay is capped at ten years of 365 days before it is converted to the queue's duration, so
// even the largest 64-bit date gives a valid timer. Five years on, it has not fired.
TEST_F(DialogRepositoryTest, AbsurdExpiryDatesNeitherFireNorOverflow) {
  AddDialogs({makeDialog("far", 0, std::numeric_limits<std::int64_t>::max())}, repo_).execute();
  advance(std::chrono::hours(24 * 365 * 5));
  EXPECT_EQ(repo_->dialogs().value().size(), 1u);
}

}  // namespace
}  // namespace wombat

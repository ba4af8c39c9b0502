/*
 * Checks what the repository publishes and what it stores, mostly by recording the values an
 * observer hears and comparing the whole sequence. Cells replay their current value on
 * subscribing, so a recorded sequence starts with the value held at that moment, while event
 * streams give later events only. Each test makes its own repository over the fixture's defaults.
 */
#include "wombat/state/current_state_repository.h"

#include <gtest/gtest.h>

#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using Ids = std::vector<std::string>;

class CurrentStateRepositoryTest : public ::testing::Test {
 protected:
  testsupport::TemporaryStore store_;
  // Taken after `store_` is made, since members are initialized in the order of declaration.
  std::shared_ptr<storage::UserDefaults> defaults_ = storage::UserDefaults::standard();

  std::shared_ptr<CurrentStateRepository> make() { return std::make_shared<CurrentStateRepository>(defaults_); }
};

TEST_F(CurrentStateRepositoryTest, FirstStartHoldsTheEmptyListAndNothingElse) {
  auto repo = make();
  // The cell is declared with none, but construction reads the missing key as an empty list, so a
  // list is present from the start.
  ASSERT_TRUE(repo->closedMessages().value());
  EXPECT_TRUE(repo->closedMessages().value()->empty());
  EXPECT_FALSE(repo->dialogId().value());
  EXPECT_FALSE(repo->admin().value());
  EXPECT_FALSE(repo->isOpen().value());
  EXPECT_FALSE(repo->paginatePosition());
}

TEST_F(CurrentStateRepositoryTest, StoredClosedMessagesAreReadAtCreation) {
  // A list is accepted whole or not at all: a lone string reads as empty, and so does an array
  // mixing a string with a number, whose valid "1" is not kept.
  const std::vector<std::pair<storage::Value, Ids>> cases = {
      {storage::stringArray({"1", "2"}), {"1", "2"}},
      {storage::Value("1"), {}},
      {storage::Value(storage::Array{storage::Value("1"), storage::Value(2)}), {}},
  };
  for (const auto& [stored, expected] : cases) {
    defaults_->set("closedMessages", stored);
    EXPECT_EQ(make()->closedMessages().value(), expected);
  }
}

TEST_F(CurrentStateRepositoryTest, ClosingBubbles) {
  auto repo = make();
  std::vector<Ids> published;
  auto subscription =
      repo->closedMessages().subscribe([&](const std::optional<Ids>& ids) { published.push_back(*ids); });
  repo->closeMessage("m1");
  repo->closeMessage("m1");
  repo->closeMessage(std::nullopt);
  repo->closeMessage("m2");
  // The first value is the replay on subscribing, then each of the four calls publishes once. The
  // repeated "m1" and the missing id change nothing in the store, yet the list is published again.
  EXPECT_EQ(published, (std::vector<Ids>{{}, {"m1"}, {"m1"}, {"m1"}, {"m1", "m2"}}));
  EXPECT_EQ(defaults_->value("closedMessages")->asStringArray(), (Ids{"m1", "m2"}));
  subscription.dispose();
}

TEST_F(CurrentStateRepositoryTest, AStoredListOfAnotherKindIsOverwritten) {
  defaults_->set("closedMessages", storage::Value(true));
  auto repo = make();
  repo->closeMessage("m9");
  EXPECT_EQ(repo->closedMessages().value(), (Ids{"m9"}));
}

TEST_F(CurrentStateRepositoryTest, SavingTheOpenDialogId) {
  auto repo = make();
  std::vector<std::optional<std::string>> seen;
  auto subscription = repo->dialogId().subscribe([&](const std::optional<std::string>& id) { seen.push_back(id); });
  repo->saveOpenDialogId("d1");
  repo->saveOpenDialogId(std::nullopt);
  // Saving none afterwards reached the cell but left the stored id alone.
  EXPECT_EQ(defaults_->string("dialogId"), "d1");
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{std::nullopt, "d1", std::nullopt}));
  subscription.dispose();
}

TEST_F(CurrentStateRepositoryTest, ObserversFromBeforeResetHearNothingMore) {
  auto repo = make();
  repo->saveOpenDialogId("d1");
  repo->setPaginatePosition("p");
  std::vector<std::optional<std::string>> old, fresh;
  int oldAdmins = 0;
  auto a = repo->dialogId().subscribe([&](const std::optional<std::string>& id) { old.push_back(id); });
  auto b = repo->admin().subscribe([&](const std::shared_ptr<Admin>&) { ++oldAdmins; });
  // From here the subscriptions `a` and `b` watch cells that the repository no longer uses.
  repo->reset();
  auto c = repo->dialogId().subscribe([&](const std::optional<std::string>& id) { fresh.push_back(id); });
  repo->saveOpenDialogId("d2");
  // Publishing looks up the admin cell when the pair arrives, so this operator lands in the new
  // cell.
  repo->publishDialogAdmin(rx::Observable<DialogAdmin>::just({std::make_shared<Admin>(), "d2"}))
      .subscribe([](auto&) {})
      .detach();
  EXPECT_EQ(old, (std::vector<std::optional<std::string>>{"d1"}));
  EXPECT_EQ(fresh, (std::vector<std::optional<std::string>>{std::nullopt, "d2"}));
  // The one call is the replay on subscribing; the operator published after the reset did not
  // reach the old cell.
  EXPECT_EQ(oldAdmins, 1);
  EXPECT_TRUE(repo->admin().value());
  EXPECT_FALSE(repo->paginatePosition());
  a.dispose();
  b.dispose();
  c.dispose();
}

TEST_F(CurrentStateRepositoryTest, EventStreamsReplayNothing) {
  auto repo = make();
  // These three events are sent before anyone observes, and must be lost.
  repo->showState(NavigationViewState::hide());
  repo->showTypingIndicator(testsupport::makeMessage("t"));
  repo->publishMessageStatus({"1", "warning"});
  int events = 0;
  auto a = repo->state().subscribe([&](const NavigationViewState&) { ++events; });
  auto b = repo->typingIndicator().subscribe([&](const std::shared_ptr<Message>&) { ++events; });
  auto c = repo->updateMessageStatus().subscribe([&](const MessageStatusUpdate&) { ++events; });
  EXPECT_EQ(events, 0);
  repo->publishMessageStatus({"2", "warning"});
  EXPECT_EQ(events, 1);
  a.dispose();
  b.dispose();
  c.dispose();
}

TEST_F(CurrentStateRepositoryTest, EachTriggerFollowsTheCellOfItsMoment) {
  auto repo = make();
  rx::EventStream<int> triggers;
  std::vector<std::optional<std::string>> seen;
  auto subscription =
      repo->currentDialogIdObservable(triggers.asObservable()).subscribe([&](const std::optional<std::string>& id) {
        seen.push_back(id);
      });
  triggers.accept(1);
  repo->saveOpenDialogId("d1");
  triggers.accept(2);
  repo->saveOpenDialogId("d2");
  // The first trigger replays none and then hears "d1". The second trigger adds another
  // subscription, which replays "d1", and the first one stays active, so "d2" arrives twice.
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{std::nullopt, "d1", "d1", "d2", "d2"}));
  subscription.dispose();
}

}  // namespace
}  // namespace wombat

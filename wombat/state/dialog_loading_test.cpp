/*
 * Exercises the dialog loading functions against a scripted conversation service and a repository
 * whose clock stands still. For the page loader a script is queued, loading starts, and turns of
 * the main queue are run until the answers have arrived. Lookups of a single dialog or its
 * operator need no turns, because the scripted service answers those during subscription. Results
 * are checked both in the emitted values and in the repository that the functions merge into.
 */
#include "wombat/state/dialog_loading.h"

#include <gtest/gtest.h>

#include <deque>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using testsupport::makeDialog;

/// Answers from a script, each on a later turn of the main queue, like a real service.
class ScriptedConversations : public ConversationsSource {
 public:
  // Together with the queue this gives three outcomes: an empty queue leaves the request
  // unanswered, an answer without a page ends in onError, and an answer with a page gives onNext
  // and then onCompleted.
  struct Answer {
    std::optional<Page> page;  // none: the request fails in transport
  };
  std::deque<Answer> answers;
  std::shared_ptr<std::vector<std::string>> afters =
      std::make_shared<std::vector<std::string>>();  // outlives the service
  std::map<std::string, std::optional<Dialog>> dialogs;
  int dialogRequests = 0;

  // The cursor is recorded and the answer taken off the script when the method is called, not when
  // its result is subscribed to, so `afters` has one entry per request. The answer is captured by
  // value, so the posted task does not need the service to be alive.
  rx::Observable<Page> getDialogs(const std::string& after) override {
    afters->push_back(after);
    std::optional<Answer> answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    return rx::Observable<Page>::create([answer](rx::Observer<Page> observer) {
      runloop::MainQueue::shared().post([answer, observer] {
        if (!answer) return;  // never answers
        if (!answer->page) {
          observer.onError(std::make_exception_ptr(std::runtime_error("connection reset")));
          return;
        }
        observer.onNext(*answer->page);
        observer.onCompleted();
      });
      return rx::Disposable();
    });
  }

  // Answers within the subscription, without a turn of the queue. An id absent from `dialogs` and
  // an id mapped to none look the same to the caller: both emit none.
  rx::Observable<std::optional<Dialog>> get(const std::string& dialogId) override {
    ++dialogRequests;
    auto it = dialogs.find(dialogId);
    return rx::Observable<std::optional<Dialog>>::just(it == dialogs.end() ? std::nullopt : it->second);
  }
};

// The defaults make a good page, so a test names only what it wants to go wrong. A `nextAfter` of
// none marks the last page.
ConversationsSource::Page page(std::vector<Dialog> dialogs, std::optional<std::string> nextAfter,
                               std::int64_t status = 200, bool success = true) {
  return ConversationsSource::Page{success, status, std::move(nextAfter), std::move(dialogs)};
}

// Members are built in declaration order and destroyed in reverse, so the main queue and the store
// exist before the repositories and outlast them.
class DialogLoadingTest : public ::testing::Test {
 protected:
  runloop::ScopedMainQueue scope_;
  testsupport::TemporaryStore store_;
  std::shared_ptr<CurrentStateRepository> currentState_ =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  // The fixed clock makes expiry delays exact: an expiration time of 1'000'100 is 100 s away,
  // whenever it is scheduled.
  std::shared_ptr<DialogRepository> repo_ = std::make_shared<DialogRepository>(
      currentState_, std::make_shared<PopupRepository>(), [] { return 1'000'000.0; });
  std::shared_ptr<MessengerRepository> messenger_ = std::make_shared<MessengerRepository>();

  // A page is requested only after the one before it has been handled, and its answer is posted
  // anew, so a single pass may not reach the end. Ten passes are ample for scripts of at most
  // three answers.
  void drain() {
    for (int i = 0; i < 10; ++i) scope_.queue().runPending();
  }
};

TEST_F(DialogLoadingTest, TwoPagesThenFalseOnce) {
  auto service = std::make_shared<ScriptedConversations>();
  service->answers = {{page({makeDialog("a"), makeDialog("b")}, "cursor-1")}, {page({makeDialog("c")}, std::nullopt)}};
  std::weak_ptr<ScriptedConversations> weakService = service;
  // reset() has to replace this position with the empty text; otherwise the first request would
  // carry "stale" instead of "".
  repo_->setPaginatePosition("stale");
  repo_->reset();
  auto done = loadAllDialogs(service, repo_);
  std::vector<bool> values;
  auto early = done.subscribe([&](const bool& v) { values.push_back(v); });
  auto afters = service->afters;
  service.reset();  // the loading keeps its service alive
  drain();
  EXPECT_EQ(*afters, (std::vector<std::string>{"", "cursor-1"}));
  EXPECT_EQ(values, std::vector<bool>{false});
  EXPECT_EQ(repo_->paginatePosition(), "");
  std::vector<std::string> listed;
  for (const Dialog& d : repo_->dialogs().value()) listed.push_back(d.id);
  EXPECT_EQ(listed, (std::vector<std::string>{"a", "b", "c"}));
  // The stream keeps its final value: someone subscribing after the last page gets it during
  // subscribe, with no further turn of the queue.
  int late = 0;
  auto lateSubscription = done.subscribe([&](const bool&) { ++late; });
  EXPECT_EQ(late, 1);
  early.dispose();
  lateSubscription.dispose();
  EXPECT_TRUE(weakService.expired());  // and lets go of it once done
}

// The failure always comes second, after a good page, so the test can tell what was merged before
// it from what must not be merged after it.
TEST_F(DialogLoadingTest, AFailedPageStopsTheLoadingSilently) {
  // The first two cases break one condition each: an unsuccessful result with status 200, then a
  // successful one with status 500. Both carry dialog "x" and a cursor, which must be ignored.
  const std::vector<std::pair<std::string, ScriptedConversations::Answer>> failures = {
      {"error result", {page({makeDialog("x")}, "next", 200, false)}},
      {"status 500", {page({makeDialog("x")}, "next", 500)}},
      {"transport failure", {std::nullopt}},
  };
  for (const auto& [name, failure] : failures) {
    repo_->reset();
    auto service = std::make_shared<ScriptedConversations>();
    service->answers = {{page({makeDialog("a")}, "cursor-1")}, failure, {page({makeDialog("z")}, std::nullopt)}};
    std::weak_ptr<ScriptedConversations> weakService = service;
    int values = 0;
    bool ended = false;
    auto subscription = loadAllDialogs(service, repo_)
                            .subscribe([&](const bool&) { ++values; }, [&](std::exception_ptr) { ended = true; },
                                       [&] { ended = true; });
    drain();
    // Two requests mean that the third scripted page, with "z", was never asked for. The position
    // stays at "cursor-1", the cursor of the last good page.
    EXPECT_EQ(service->afters->size(), 2u) << name;
    EXPECT_EQ(values, 0) << name;
    EXPECT_FALSE(ended) << name;
    ASSERT_EQ(repo_->dialogs().value().size(), 1u) << name;
    EXPECT_EQ(repo_->dialogs().value()[0].id, "a") << name;
    EXPECT_EQ(repo_->paginatePosition(), "cursor-1") << name;
    service.reset();
    EXPECT_TRUE(weakService.expired()) << name;  // nothing more will be sent
    subscription.dispose();
  }
}

// Covers the four ways a lookup can go: no id, a listed id, a fetched dialog and an error result.
// `cached` is separate from the repository, so only the fetched dialog can end up there.
TEST_F(DialogLoadingTest, FindOrFetch) {
  auto service = std::make_shared<ScriptedConversations>();
  service->dialogs["remote"] = makeDialog("remote", 0, 1'000'100);
  service->dialogs["broken"] = std::nullopt;
  // "local" is listed twice to show that the first entry wins and is emitted once, hence a single
  // "local@5" and no "local@6".
  const ListedDialogs cached({makeDialog("x"), makeDialog("local", 5), makeDialog("local", 6)});
  std::vector<std::string> found;
  auto record = [&](const Dialog& d) { found.push_back(d.id + "@" + std::to_string(d.lastUpdate)); };
  findOrFetchDialog(std::nullopt, cached, service, repo_).subscribe(record).detach();
  findOrFetchDialog("local", cached, service, repo_).subscribe(record).detach();
  findOrFetchDialog("remote", cached, service, repo_).subscribe(record).detach();
  findOrFetchDialog("broken", cached, service, repo_).subscribe(record).detach();
  EXPECT_EQ(found, (std::vector<std::string>{"0@0", "local@5", "remote@0"}));
  // Only "remote" and "broken" reach the service; the missing id and the listed one are settled
  // without a request.
  EXPECT_EQ(service->dialogRequests, 2);
  ASSERT_EQ(repo_->dialogs().value().size(), 1u);  // the fetched one joined the repository
  scope_.manualClock()->advance(std::chrono::seconds(100));
  EXPECT_TRUE(repo_->dialogs().value().empty());  // and its expiry was scheduled
}

// The service may be null here because without a dialog id nothing is looked up. The open dialog
// starts as "d1", so nothing is emitted until it first becomes none.
TEST_F(DialogLoadingTest, AdminWithoutDialogFollowsMessengerAndNoneInTheOpenDialog) {
  currentState_->saveOpenDialogId("d1");
  std::vector<std::string> names;
  auto subscription =
      adminObservable(std::nullopt, nullptr, repo_, messenger_, nullptr).subscribe([&](const DialogAdmin& pair) {
        names.push_back(pair.first->name.value_or("?") + "|" + pair.first->type + "|" +
                        pair.first->avatar.value_or("?"));
        EXPECT_FALSE(pair.second);
        EXPECT_FALSE(pair.first->id);
      });
  Messenger settings;
  settings.name = "Shop";
  settings.avatar = "https://cdn.example.com/a.png";
  messenger_->update(settings);  // before the first none: nothing
  EXPECT_TRUE(names.empty());
  currentState_->saveOpenDialogId(std::nullopt);
  // Opening "d2" emits nothing by itself, but the settings change after it does, even though a
  // dialog is open. Closing it emits the same settings again, which makes three values in all.
  currentState_->saveOpenDialogId("d2");
  settings.name = "Shop 2";
  messenger_->update(settings);
  currentState_->saveOpenDialogId(std::nullopt);
  EXPECT_EQ(names, (std::vector<std::string>{"Shop|admin|https://cdn.example.com/a.png",
                                             "Shop 2|admin|https://cdn.example.com/a.png",
                                             "Shop 2|admin|https://cdn.example.com/a.png"}));
  subscription.dispose();
}

// With no dialog open and no settings ever received, a value still arrives during subscribe: a
// fallback name and an empty avatar.
TEST_F(DialogLoadingTest, AdminWithoutMessengerIsTheErrorName) {
  std::vector<std::string> names;
  auto subscription =
      adminObservable(std::nullopt, nullptr, repo_, messenger_, nullptr).subscribe([&](const DialogAdmin& pair) {
        names.push_back(*pair.first->name + "|" + *pair.first->avatar);
      });
  EXPECT_EQ(names, std::vector<std::string>{"error name|"});
  subscription.dispose();
}

// The listed "d1" gives its `lastAdmin` paired with the dialog's id. "missing" is neither listed
// nor known to the service, so it emits nothing rather than a fallback operator.
TEST_F(DialogLoadingTest, AdminOfADialog) {
  auto service = std::make_shared<ScriptedConversations>();
  Dialog d = makeDialog("d1");
  d.lastAdmin->name = "Olga";
  repo_->appendNew({d});
  std::vector<std::string> names;
  auto record = [&](const DialogAdmin& pair) { names.push_back(*pair.first->name + "@" + pair.second.value_or("")); };
  adminObservable("d1", service, repo_, messenger_, nullptr).subscribe(record).detach();
  adminObservable("missing", service, repo_, messenger_, nullptr).subscribe(record).detach();
  EXPECT_EQ(names, std::vector<std::string>{"Olga@d1"});
}

TEST(DialogLookupTest, LatestAndPopupChats) {
  EXPECT_FALSE(latestDialog({}));
  // "b" and "c" tie at 9, and the earlier one is chosen.
  EXPECT_EQ(latestDialog({makeDialog("a", 5), makeDialog("b", 9), makeDialog("c", 9)}), "b");
  auto popups = popupChatDialogs({makeDialog("a", 0, std::nullopt, "popup_chat"), makeDialog("b"),
                                  makeDialog("c", 0, std::nullopt, "popup_chat")});
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].id, "c");
}

TEST(DialogLookupTest, BuildersAndAvatarUrl) {
  Dialog placeholder = placeholderDialog(defaultOutgoingMessage());
  EXPECT_EQ(placeholder.id, "0");
  EXPECT_TRUE(placeholder.replied);
  EXPECT_EQ(placeholder.partLast->type, "reply_user");
  EXPECT_EQ(placeholder.partLast->sentVia, "sdk_ios");
  EXPECT_EQ(placeholder.partLast->conversation, "0");
  EXPECT_TRUE(placeholder.partLast->read);
  EXPECT_EQ(placeholder.lastAdmin->name, "");
  EXPECT_FALSE(placeholder.expirationTime);

  AdminMessageParts parts = buildAdminMessage(std::nullopt, "face.png");
  EXPECT_EQ(parts.body, "message body not found");
  EXPECT_EQ(parts.type, "reply_admin");
  EXPECT_EQ(parts.conversation, "0");
  ASSERT_TRUE(parts.from.ifModel());
  auto admin = std::dynamic_pointer_cast<Admin>(*parts.from.ifModel());
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->avatar, "face.png");
  EXPECT_EQ(buildAdminMessage("hi", "").body, "hi");

  // A full URL passes through without a property list, but a bare file name needs one to supply
  // the files URL.
  EXPECT_EQ(avatarUrl(std::nullopt, nullptr), "");
  EXPECT_EQ(avatarUrl("https://cdn.example.com/a.png", nullptr), "https://cdn.example.com/a.png");
  EXPECT_EQ(avatarUrl("face.png", nullptr), "") << "no property list, no files URL";
}

}  // namespace
}  // namespace wombat

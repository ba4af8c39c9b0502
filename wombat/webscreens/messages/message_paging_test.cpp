/*
 * Exercises page loading and read marking over HTTP against a local service, and checks the
 * results in real repositories. Each test builds a stream from `context()`, runs it, and then
 * compares the recorded requests, the stored messages, the paging position and the screen states
 * shown. Faults and a replaced route produce the answers that the service's ordinary data would
 * not.
 */
#include "wombat/webscreens/messages/message_paging.h"

#include <gtest/gtest.h>

#include "wombat/api/api_test_support.h"
#include "wombat/platform/rx/subjects.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using local_service::Fault;
using Ids = std::vector<std::string>;

/// Paging and read marking against the stand-in, with repositories of the test's own and a
/// dialog of five messages served two to a page.
class MessagePagingTest : public wombat::testsupport::ApiTest {
 protected:
  // The dialog's first message and the four added here make the pages m4 and m5, then m2 and m3,
  // then m1 alone.
  MessagePagingTest() {
    user = service.world().addUser();
    service.world().setPageSizes(20, 2);
    dialogId = service.world().addDialog(user.id, "m1", true);
    for (const char* body : {"m2", "m3", "m4", "m5"}) service.world().addOperatorMessage(dialogId, body);
    settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id);
    states = currentState->state().subscribe([this](const NavigationViewState& s) { shown.push_back(s.kind()); });
  }
  // The handler writes to `shown` through `this`, so the subscription ends before the members are
  // destroyed.
  ~MessagePagingTest() override { states.dispose(); }

  // Copies the pointers as they are at the call; setting `settings` to null later does not change
  // a context already made.
  MessagePagingContext context() const {
    return MessagePagingContext{.settings = settings,
                                .currentState = currentState,
                                .dialogs = dialogs,
                                .messages = messages,
                                .client = &http::HttpClient::shared()};
  }
  // Keeps the repository's own order, so tests can check how pages were placed as well as what
  // they held.
  Ids bodies(const std::string& id) const {
    Ids result;
    for (const auto& m : messages->repository(id)->messages().value()) result.push_back(m->body);
    return result;
  }

  // Declared before the repositories, so it exists before `UserDefaults::standard()` is called for
  // them and is destroyed after them.
  wombat::testsupport::TemporaryStore store;
  std::shared_ptr<CurrentStateRepository> currentState =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  // Takes `currentState` in its initializer and therefore has to be declared after it.
  std::shared_ptr<DialogRepository> dialogs =
      std::make_shared<DialogRepository>(currentState, std::make_shared<PopupRepository>());
  std::shared_ptr<MessagesManager> messages = std::make_shared<MessagesManager>();
  std::shared_ptr<NetworkSettings> settings;
  local_service::WorldUser user;
  std::string dialogId;
  std::vector<NavigationViewState::Kind> shown;
  rx::Disposable states;
};

TEST_F(MessagePagingTest, EachSubscriptionLoadsThePageBeforeThePositionItFound) {
  std::vector<std::optional<std::string>> positions;
  // Each round makes a new stream and a new subscription, which picks up the position that the
  // round before stored; this is how a caller walks back through a dialog.
  for (int page = 0; page < 3; ++page) {
    auto events = run(loadMessagesPage(rx::Observable<std::string>::just(dialogId), context()));
    ASSERT_EQ(events.values.size(), 1u);
    EXPECT_TRUE(events.values[0].succeed());
    EXPECT_TRUE(events.completed);
    positions.push_back(currentState->paginatePosition());
  }
  // Newest page first; each later page comes before the one already listed, in the list's
  // order of arrival.
  EXPECT_EQ(bodies(dialogId), (Ids{"m4", "m5", "m2", "m3", "m1"}));
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_TRUE(positions[0]);
  EXPECT_TRUE(positions[1]);
  EXPECT_NE(positions[0], positions[1]);
  EXPECT_FALSE(positions[2]);  // the oldest page has none before it
  EXPECT_TRUE(shown.empty());
}

TEST_F(MessagePagingTest, IdsThatComeWhileAPageLoadsAreDropped) {
  // The delay holds the first answer back while the other ids are pushed.
  service.setFault("GET", "conversations/*/parts", Fault::delayed(std::chrono::milliseconds(200)));
  rx::PublishSubject<std::string> ids;
  std::vector<MessagesPageResult> results;
  auto subscription = loadMessagesPage(ids.asObservable(), context()).subscribe([&](const MessagesPageResult& r) {
    results.push_back(r);
  });
  // The second push repeats the running id and the third brings a different one: both are dropped,
  // because what counts is that a request runs, not which dialog it is for.
  ids.onNext(dialogId);
  ids.onNext(dialogId);
  ids.onNext("other");
  ASSERT_TRUE(scope.queue().runUntil([&] { return results.size() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(service.requests("GET", "conversations/*/parts").size(), 1u);
  ids.onNext(dialogId);  // free again: sent, with the position read at subscription
  ASSERT_TRUE(scope.queue().runUntil([&] { return results.size() == 2; }, std::chrono::seconds(10)));
  const auto sent = service.requests("GET", "conversations/*/parts");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].path, sent[1].path);
  // The first answer has already stored a new position, so equal queries prove that a live
  // subscription keeps the one it started with.
  EXPECT_EQ(sent[0].query, sent[1].query);
  // `ids` never completes, so the subscription is ended by hand.
  subscription.dispose();
}

TEST_F(MessagePagingTest, FailuresShowTheServerErrorAndKeepThePosition) {
  // Starting from a known position makes either a cleared or a moved one visible.
  currentState->setPaginatePosition(std::string("kept"));
  // This failure is an answer: it comes through as a value that did not succeed, and the stream
  // does not fail.
  service.setFault("GET", "conversations/*/parts", Fault::withStatus(404, R"({"meta":{"status":404},"data":[]})"));
  auto answered = run(loadMessagesPage(rx::Observable<std::string>::just(dialogId), context()));
  ASSERT_EQ(answered.values.size(), 1u);
  EXPECT_FALSE(answered.values[0].succeed());
  EXPECT_EQ(currentState->paginatePosition(), "kept");

  // Here no answer comes at all, so the stream yields nothing and ends with the error.
  service.setFault("GET", "conversations/*/parts", Fault::dropped());
  auto failed = run(loadMessagesPage(rx::Observable<std::string>::just(dialogId), context()));
  EXPECT_TRUE(failed.values.empty());
  EXPECT_TRUE(failed.error);
  EXPECT_EQ(currentState->paginatePosition(), "kept");
  // One entry for each of the two failures: neither path reports twice.
  EXPECT_EQ(shown, (std::vector<NavigationViewState::Kind>{NavigationViewState::Kind::serverError,
                                                           NavigationViewState::Kind::serverError}));
  EXPECT_TRUE(bodies(dialogId).empty());
}

TEST_F(MessagePagingTest, APageGoesToItsFirstMessagesDialogAndWithoutOneNowhere) {
  // The page holds one message whose `conversation` is null, so there is no dialog to file it
  // under.
  service.setRoute("GET", "conversations/*/parts", [](const local_service::RecordedRequest&) {
    return local_service::Response::json(
        200, R"({"meta":{"status":200,"next_before_position":["p9"]},"data":[)"
             R"({"id":"1","body":"a","type":"reply_admin","created":1,"direction":"a2u","sent_via":"web",)"
             R"("reply_type":"text","from":{},"conversation":null}]})");
  });
  auto events = run(loadMessagesPage(rx::Observable<std::string>::just(dialogId), context()));
  ASSERT_EQ(events.values.size(), 1u);
  EXPECT_TRUE(events.values[0].succeed());
  EXPECT_TRUE(bodies(dialogId).empty());
  // A missing dialog must not turn into a list kept under "0".
  EXPECT_TRUE(bodies("0").empty());
  // The position moves although no message was stored, so paging can go on past such a page.
  EXPECT_EQ(currentState->paginatePosition(), "p9");
}

TEST_F(MessagePagingTest, MarksARealDialogReadWithTheSettingsOfTheCall) {
  auto listed = wombat::testsupport::makeDialog(dialogId, 10);
  // A count above zero and a listed message give the marking something to change in both places.
  listed.userUnreadCount = 3;
  dialogs->appendNew({listed});
  auto unread = wombat::testsupport::makeMessage("u", dialogId);
  messages->repository(dialogId)->add(unread);

  // None and "0" name no dialog to mark, so of the three ids one is sent and yielded.
  auto stream = markDialogAsRead(
      rx::Observable<std::optional<std::string>>::from({std::nullopt, std::string("0"), dialogId}), context());
  settings = nullptr;  // taken when called, not when subscribed
  auto events = run(stream);
  EXPECT_EQ(events.values, Ids{dialogId});
  const auto sent = service.requests("POST", "conversations/*/markread");
  ASSERT_EQ(sent.size(), 1u);
  // The token comes from the settings held by the stream, as the fixture's pointer is null by now.
  EXPECT_EQ(sent[0].queryValue("auth_token"), user.token);
  EXPECT_EQ(dialogs->dialogs().value().back().userUnreadCount, 0);
  EXPECT_TRUE(messages->repository(dialogId)->messages().value()[0]->read);
}

}  // namespace
}  // namespace wombat

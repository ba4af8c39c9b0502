/*
 * Runs the mark-read actions against a local service and real repositories, and compares three
 * things: the ids that come out, the requests the service received and the unread state left
 * behind. The fixture starts with three unread dialogs, and the tests set faults by dialog id, so
 * one dialog can fail while others succeed. `current` plays the session: the actions read it
 * through a supplier, so a test can change it between two subscriptions of the same stream.
 */
#include "wombat/realtime/service_mark_read_actions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "wombat/api/api_test_support.h"
#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using local_service::Fault;
using Ids = std::vector<std::string>;

/// Marking read against the stand-in, with fresh repositories holding the user's dialogs.
class ServiceMarkReadActionsTest : public wombat::testsupport::ApiTest {
 protected:
  ServiceMarkReadActionsTest() {
    user = service.world().addUser();
    for (int i = 0; i < 3; ++i) {
      ids.push_back(service.world().addDialog(user.id, "hello", true));
      auto listed = wombat::testsupport::makeDialog(ids.back(), 10);
      // The counts start at 2 so that a dialog left alone can be told from one marked read, which
      // ends at 0.
      listed.userUnreadCount = 2;
      listed.unreadPartsCount = 2;
      dialogs->appendNew({listed});
      auto unread = wombat::testsupport::makeMessage("m" + ids.back(), ids.back());
      unread->read = false;
      messages->repository(ids.back())->add(unread);
    }
    current = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id);
  }

  // The supplier captures the fixture and reads `current` when it is called, not when the actions
  // are made. Assigning `current` later therefore changes what the next subscription uses.
  std::shared_ptr<ServiceMarkReadActions> makeActions() {
    return std::make_shared<ServiceMarkReadActions>([this] { return current; }, dialogs, messages);
  }
  // Returns a copy of the dialog as the list holds it now, so call it again after each change. An
  // unknown id gives a default Dialog instead of a failure.
  Dialog listed(const std::string& id) const {
    for (const Dialog& d : dialogs->dialogs().value()) {
      if (d.id == id) return d;
    }
    return Dialog{};
  }
  // Looks at index 0 because the fixture adds exactly one message to each dialog.
  bool messagesRead(const std::string& id) const { return messages->repository(id)->messages().value().at(0)->read; }

  // Declaration order matters here: the store exists before the repositories are built and
  // outlives them, and `currentState` must come before `dialogs`, whose initializer uses it.
  wombat::testsupport::TemporaryStore store;
  std::shared_ptr<CurrentStateRepository> currentState =
      std::make_shared<CurrentStateRepository>(storage::UserDefaults::standard());
  std::shared_ptr<DialogRepository> dialogs =
      std::make_shared<DialogRepository>(currentState, std::make_shared<PopupRepository>());
  std::shared_ptr<MessagesManager> messages = std::make_shared<MessagesManager>();
  local_service::WorldUser user;
  Ids ids;
  std::shared_ptr<NetworkSettings> current;
};

TEST_F(ServiceMarkReadActionsTest, MarksEachAnsweredDialogAndDropsOnlyTheOneWhoseRequestFailed) {
  // Only the second dialog's request fails; the other two get the service's normal answer.
  service.setFault("POST", "conversations/" + ids[1] + "/markread", Fault::dropped());
  // A source that ends while its request runs still waits for the answer; an id that comes
  // while a request runs would be dropped, so each id goes on its own.
  Ids marked;
  // The sources also carry two elements that must send nothing: a missing id after ids[0], and "0"
  // before ids[1].
  for (const auto& source : {rx::Observable<std::optional<std::string>>::from({ids[0], std::nullopt}),
                             rx::Observable<std::optional<std::string>>::from({std::string("0"), ids[1]}),
                             rx::Observable<std::optional<std::string>>::just(ids[2])}) {
    auto events = run(markDialogAsRead(source, makeActions()));
    EXPECT_TRUE(events.completed);
    // The dropped request for ids[1] must not surface as an error: its source completes with no
    // value for that id.
    EXPECT_FALSE(events.error);
    marked.insert(marked.end(), events.values.begin(), events.values.end());
  }
  EXPECT_EQ(marked, (Ids{ids[0], ids[2]}));
  // Five elements give three requests: the missing id and "0" send none, while the one that failed
  // for ids[1] still counts.
  EXPECT_EQ(service.requests("POST", "conversations/*/markread").size(), 3u);
  for (const auto& id : {ids[0], ids[2]}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(listed(id).userUnreadCount, 0);
    EXPECT_EQ(listed(id).unreadPartsCount, 0);
    // The fixture listed the dialog with 10, and marking it read moves it on by one.
    EXPECT_EQ(listed(id).lastUpdate, 11);
    EXPECT_TRUE(messagesRead(id));
  }
  // Nothing is marked ahead of the answer, so the failed dialog keeps its 2 unread and its unread
  // message.
  EXPECT_EQ(listed(ids[1]).userUnreadCount, 2);
  EXPECT_FALSE(messagesRead(ids[1]));
}

TEST_F(ServiceMarkReadActionsTest, AnErrorResultStillMarksReadButAnAnswerThatIsNoEnvelopeDropsTheId) {
  // What decides is whether the answer decodes, not its status: markReadRequest maps any result to
  // a unit without looking inside. A 404 with "data":null is therefore marked, while the same 404
  // without the "data" key, or an HTML page, yields no id.
  const struct {
    std::string name;
    Fault fault;
    bool marked;
  } cases[] = {
      {"error result", Fault::withStatus(404, R"({"meta":{"status":404,"error":"not_found"},"data":null})"), true},
      {"error envelope without data", Fault::withStatus(404, R"({"meta":{"status":404,"error":"not_found"}})"), false},
      {"HTML page", Fault::notJson(502), false},
  };
  // Each case takes its own dialog, so an earlier case cannot have marked it already. The fixture
  // makes three dialogs, which limits the table to three rows unless more are added there.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    service.setFault("POST", "conversations/" + ids[i] + "/markread", c.fault);
    auto marked = run(markDialogAsRead(rx::Observable<std::optional<std::string>>::just(ids[i]), makeActions()));
    EXPECT_TRUE(marked.completed);
    EXPECT_EQ(marked.values, c.marked ? Ids{ids[i]} : Ids{});
    EXPECT_EQ(listed(ids[i]).userUnreadCount, c.marked ? 0 : 2);
    EXPECT_EQ(messagesRead(ids[i]), c.marked);
  }
}

TEST_F(ServiceMarkReadActionsTest, TheRequestTakesTheSessionOfTheMomentOfSubscribingAndNeedsOne) {
  auto actions = makeActions();
  // This sends nothing and reads no settings. The supplier runs on each subscription, so this one
  // stream gives both outcomes below.
  auto request = actions->markReadRequest(ids[0]);
  actions.reset();  // the stream alone carries the request

  // The session goes away after the stream was made but before it is subscribed, so the run
  // completes empty and no request leaves.
  current = nullptr;
  auto withoutSession = run(request);
  EXPECT_TRUE(withoutSession.completed);
  EXPECT_TRUE(withoutSession.values.empty());
  EXPECT_EQ(service.requests("POST", "conversations/*/markread").size(), 0u);

  // A different token from the fixture's shows which settings were used: finding "later-token" in
  // the request proves they were read at the second subscription.
  current = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "later-token", "7", user.id);
  auto withSession = run(request);
  EXPECT_EQ(withSession.values.size(), 1u);
  const auto sent = service.requests("POST", "conversations/*/markread");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].queryValue("auth_token"), "later-token");
  EXPECT_EQ(listed(ids[0]).userUnreadCount, 2);  // the request alone marks nothing
}

}  // namespace
}  // namespace wombat

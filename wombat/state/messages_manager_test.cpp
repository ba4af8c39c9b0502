/*
 * Exercises the manager and its repositories through the lists they publish. Most tests build a
 * fresh manager, fill one dialog's repository and compare message ids in list order, using
 * `Recorder` where the number and sequence of publications matter too. A subscription first
 * receives the current list, so a recorder's first entry is the state before the changes under
 * test. The later tests cover the lookup rules of `find`, the replacements built on them, and the
 * two functions that follow messages by id.
 */
#include "wombat/state/messages_manager.h"

#include <gtest/gtest.h>

#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using testsupport::makeMessage;
using testsupport::messageIds;

// Keeps the ids of every list a repository publishes while the recorder lives. The callback holds
// `this`, so a recorder must stay where it was built, and its destructor ends the subscription
// before the vector goes.
struct Recorder {
  // Declared before `subscription` because members are built in this order: the current list is
  // replayed during the subscribe call and is stored here at once.
  std::vector<std::vector<std::string>> lists;
  rx::Disposable subscription;
  explicit Recorder(const std::shared_ptr<MessagesRepository>& repo)
      : subscription(
            repo->messages().subscribe([this](const MessageList& list) { lists.push_back(messageIds(list)); })) {}
  ~Recorder() { subscription.dispose(); }
};

TEST(MessagesManagerTest, RepositoriesAreMadeOncePerDialog) {
  MessagesManager manager;
  auto a = manager.repository("d1");
  EXPECT_EQ(manager.repository("d1"), a);
  EXPECT_NE(manager.repository("0"), a);
  EXPECT_EQ(a->dialogId(), "d1");
  // Two, not three: the second request for "d1" added nothing, and "0" was made by the inequality
  // check above.
  EXPECT_EQ(manager.repositories().size(), 2u);
}

TEST(MessagesManagerTest, PagesAppendOnlyUnlistedIdsAndPublishOnce) {
  MessagesManager manager;
  auto repo = manager.repository("d1");
  repo->add(makeMessage("1"));
  Recorder recorder(repo);
  // With "1" listed, the page yields 2, 3 and 3: each id is checked against the list before the
  // page, so the repeated "3" passes twice.
  manager.addMessages({makeMessage("2"), makeMessage("1"), makeMessage("3"), makeMessage("3")}, "d1")
      .subscribe([](const rx::Unit&) {})
      .detach();
  manager.addMessages({}, "d1").subscribe([](const rx::Unit&) {}).detach();
  // Three entries: the replay at subscription, the page, and the empty page, which publishes the
  // same list again.
  EXPECT_EQ(recorder.lists, (std::vector<std::vector<std::string>>{{"1"}, {"1", "2", "3", "3"}, {"1", "2", "3", "3"}}));
}

TEST(MessagesManagerTest, AddAndReplace) {
  MessagesManager manager;
  auto repo = manager.repository("d1");
  Recorder recorder(repo);
  repo->add(makeMessage("1"));
  repo->add(makeMessage("2"));
  repo->add(makeMessage("1"));  // listed: unchanged, published again
  repo->add(makeMessage("3"));
  repo->replace(makeMessage("1"), makeMessage("9"));
  // No message has the id "404", so nothing is removed, yet the replacement is still appended.
  repo->replace(makeMessage("404"), makeMessage("10"));
  EXPECT_EQ(recorder.lists.back(), (std::vector<std::string>{"2", "3", "9", "10"}));
  // One replay of the empty list, four adds and two replacements make seven. Entry 3 is the
  // repeated add of "1", which left the list at 1, 2.
  EXPECT_EQ(recorder.lists.size(), 7u);
  EXPECT_EQ(recorder.lists[3], (std::vector<std::string>{"1", "2"}));
  repo->add(makeMessage("1"));  // the replaced id is free again
  EXPECT_EQ(recorder.lists.back().back(), "1");
}

TEST(MessagesManagerTest, ClearEmptiesTheListAndItsIndex) {
  MessagesManager manager;
  auto repo = manager.repository("d1");
  repo->addPage({makeMessage("1"), makeMessage("2", "d1", 7, "reply_user")});
  const MessageList before = repo->messages().value();
  repo->clear();  // the dialog-opening chain empties the list it leaves
  EXPECT_TRUE(repo->messages().value().empty());
  EXPECT_FALSE(repo->contains("1"));
  // Message "2" would match here by random id 7 and its type, so this shows that the random-id
  // index was emptied as well.
  EXPECT_FALSE(repo->find(*makeMessage("9", "d1", 7, "reply_user")));
  repo->add(makeMessage("1"));
  EXPECT_EQ(messageIds(repo->messages().value()), (std::vector<std::string>{"1"}));
  EXPECT_EQ(messageIds(before), (std::vector<std::string>{"1", "2"}));  // a kept list never changes
}

TEST(MessagesManagerTest, AnObserverMayChangeTheListWhileReadingIt) {
  // A list being published must stay as it was for every observer that reads it, also when an
  // earlier observer changes the repository; the change reaches everyone after it.
  MessagesManager manager;
  auto repo = manager.repository("d1");
  repo->add(makeMessage("1"));
  std::vector<std::vector<std::string>> seenAfterwards;
  // Subscribed before `later`, so it reacts to each list first; the nested changes must still not
  // reach `later` ahead of the list that caused them.
  auto changer = repo->messages().subscribe([&](const MessageList& list) {
    for (const auto& message : list) {
      // The test for the last place ends the chain: `add` publishes even when the id is listed, so
      // answering every list that holds "2" would never stop.
      if (message->id == "2" && message == list.back()) repo->add(makeMessage("2-answer"));
      // The list published by this replacement no longer holds "3", so the reaction happens once.
      if (message->id == "3") repo->replace(message, makeMessage("3-edited"));
    }
  });
  Recorder later(repo);
  repo->add(makeMessage("2"));
  repo->addPage({makeMessage("3"), makeMessage("4")});
  changer.dispose();
  EXPECT_EQ(messageIds(repo->messages().value()), (std::vector<std::string>{"1", "2", "2-answer", "4", "3-edited"}));
  // Each publication reaches the later observer whole and in order, ending on the current list.
  EXPECT_EQ(later.lists, (std::vector<std::vector<std::string>>{{"1"},
                                                                {"1", "2"},
                                                                {"1", "2", "2-answer"},
                                                                {"1", "2", "2-answer", "3", "4"},
                                                                {"1", "2", "2-answer", "4", "3-edited"}}));
  // Accepted only if the nested replacement took "3" out of the id index; a stale entry would
  // leave "3-edited" last.
  repo->add(makeMessage("3"));  // the index followed the nested change
  EXPECT_EQ(messageIds(repo->messages().value()).back(), "3");
}

TEST(MessagesManagerTest, MarkAllReadPublishesReadCopiesAndLeavesPublishedMessagesAsTheyWere) {
  MessagesManager manager;
  auto unread = makeMessage("1");
  auto alreadyRead = makeMessage("2");
  alreadyRead->read = true;
  manager.addMessages({unread, alreadyRead}, "d1").subscribe([](const rx::Unit&) {}).detach();
  // Subscribed after the page, so it records the replay and then the one publication of
  // `markAllRead`, however many messages that changes.
  Recorder recorder(manager.repository("d1"));
  const MessageList before = manager.repository("d1")->messages().value();
  manager.markAllRead("d1").subscribe([](const rx::Unit&) {}).detach();
  EXPECT_FALSE(unread->read) << "a published message is replaced, not changed";
  EXPECT_EQ(before[0], unread);
  ASSERT_EQ(recorder.lists.size(), 2u);
  const MessageList after = manager.repository("d1")->messages().value();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[0], unread);
  EXPECT_TRUE(after[0]->read);
  EXPECT_EQ(after[0]->id, "1");
  EXPECT_EQ(after[1], alreadyRead) << "a read message stays the same object";
  EXPECT_EQ(manager.repository("d1")->find(*unread), after[0]) << "the id index follows the copy";

  // Later: only what is unread now is copied, in place; a message replaced while unread is gone.
  auto repo = manager.repository("d1");
  auto fourth = makeMessage("4");
  repo->add(makeMessage("3"));
  repo->add(fourth);
  // The unread "4" leaves the list here and must leave the unread stamps too; "4-echo" enters
  // unread under a stamp of its own.
  repo->replace(fourth, makeMessage("4-echo"));
  const MessageList beforeSecond = repo->messages().value();
  manager.markAllRead("d1").subscribe([](const rx::Unit&) {}).detach();
  const MessageList second = repo->messages().value();
  EXPECT_EQ(messageIds(second), (std::vector<std::string>{"1", "2", "3", "4-echo"}));
  EXPECT_EQ(second[0], after[0]) << "a message read before is not copied again";
  // Compares the two snapshots: read copies must appear as replacements at their places, not as a
  // removal paired with an addition.
  const auto changes = second.changesSince(beforeSecond);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->removed.empty());
  EXPECT_TRUE(changes->added.empty());
  std::vector<std::string> replaced;
  for (const auto& [earlier, later] : changes->replaced) {
    EXPECT_FALSE(earlier->read);
    EXPECT_TRUE(later->read);
    replaced.push_back(later->id);
  }
  EXPECT_EQ(replaced, (std::vector<std::string>{"3", "4-echo"}));

  int published = 0;
  // Marking an unknown dialog creates its empty repository. The subscription comes afterwards, so
  // the single empty list counted is the replay.
  manager.markAllRead("never-seen").subscribe([](const rx::Unit&) {}).detach();
  auto subscription =
      manager.repository("never-seen")->messages().subscribe([&](const MessageList& l) { published += l.empty(); });
  EXPECT_EQ(published, 1);
  subscription.dispose();
}

TEST(MessagesManagerTest, FindMatchesByIdOrByRandomIdAndType) {
  MessagesManager manager;
  auto repo = manager.repository("d1");
  repo->add(makeMessage("1", "d1", 0, "reply_user"));
  repo->add(makeMessage("2", "d1", 7, "reply_user"));
  struct Case {
    std::string id;
    std::int64_t randomId;
    std::string type;
    std::string found;  // empty: none
  };
  // The stored messages are "1" with random id 0 and "2" with random id 7. A different type
  // defeats the random-id match but not the id match, and random id 0 matches nothing. In the last
  // case the id leads to "1" and the random id to "2"; "1" was added first.
  const std::vector<Case> cases = {
      {"9", 7, "reply_user", "2"}, {"9", 7, "text", ""},        {"1", 0, "x", "1"},
      {"9", 0, "reply_user", ""},  {"1", 7, "reply_user", "1"},  // of two matches the earlier wins
  };
  for (const Case& c : cases) {
    auto found = repo->find(*makeMessage(c.id, "d1", c.randomId, c.type));
    EXPECT_EQ(found ? found->id : "", c.found) << c.id << "/" << c.randomId << "/" << c.type;
  }
}

TEST(MessagesManagerTest, ReplaceRemovesEveryMessageWithTheIdWhereverItStands) {
  MessagesManager manager;
  auto repo = manager.repository("d1");
  auto first = makeMessage("3");
  auto second = makeMessage("3");
  repo->addPage({makeMessage("1"), first, makeMessage("2"), second, makeMessage("4")});
  EXPECT_EQ(repo->find(*makeMessage("3")), first);  // of two with the id, the earlier
  // The id decides, not the object: `first` is passed, but `second` goes as well. From 1, 3, 2, 3,
  // 4 remain 1, 2, 4, and the new "3" follows.
  repo->replace(first, makeMessage("3"));
  EXPECT_EQ(messageIds(repo->messages().value()), (std::vector<std::string>{"1", "2", "4", "3"}));
  repo->replace(makeMessage("1"), makeMessage("9"));  // the oldest, far from the end
  EXPECT_EQ(messageIds(repo->messages().value()), (std::vector<std::string>{"2", "4", "3", "9"}));
  EXPECT_FALSE(repo->contains("1"));
  repo->add(makeMessage("3"));  // still listed once: not added again
  EXPECT_EQ(repo->messages().value().size(), 4u);
}

TEST(MessagesManagerTest, MergeReplacesTheLocalCopyWithTheEcho) {
  MessagesManager manager;
  auto repo = manager.repository("d1");
  repo->merge(makeMessage("1700000000", "d1", 1700000000, "reply_user"));  // the local copy
  repo->merge(makeMessage("5", "d1", 0, "reply_admin"));
  // The id differs from the local copy's, but random id and type agree, so the local copy is
  // removed and "812" is appended after "5".
  repo->merge(makeMessage("812", "d1", 1700000000, "reply_user"));  // the service's echo
  EXPECT_EQ(messageIds(repo->messages().value()), (std::vector<std::string>{"5", "812"}));
  // Asked with random id 0, so only the id can match; with the original random id the echo would
  // be found instead.
  EXPECT_FALSE(repo->find(*makeMessage("1700000000", "d1", 0, "reply_user")));
  repo->merge(makeMessage("5", "d1", 0, "reply_admin"));  // a change event moves it to the end
  EXPECT_EQ(messageIds(repo->messages().value()), (std::vector<std::string>{"812", "5"}));
}

TEST(MessagesManagerTest, FollowingOneMessage) {
  MessagesManager manager;
  std::vector<std::string> bodies;
  // Following works before any message exists, because the call itself creates the repository that
  // the next lines fill.
  auto subscription = messageObservable("d1", "7", manager).subscribe([&](const std::shared_ptr<Message>& m) {
    bodies.push_back(m->body);
  });
  auto repo = manager.repository("d1");
  repo->add(makeMessage("1"));
  EXPECT_TRUE(bodies.empty());
  auto seven = makeMessage("7");
  seven->body = "hello";
  repo->add(seven);
  repo->add(makeMessage("8"));
  // Twice for one message: adding "7" publishes a list that holds it, and adding "8" publishes
  // another that still does.
  EXPECT_EQ(bodies, (std::vector<std::string>{"hello", "hello"}));
  subscription.dispose();
}

TEST(MessagesManagerTest, SearchByIdCoversRepositoriesHeldAtTheCall) {
  MessagesManager manager;
  manager.repository("a")->add(makeMessage("7", "a"));
  manager.repository("b");
  auto search = getMessageUseCase("7", manager);
  // Made after the search was built but before it is subscribed, so "c" stays unseen, even when it
  // publishes again below.
  manager.repository("c")->add(makeMessage("7", "c"));
  std::vector<std::string> found;
  auto subscription = search.subscribe([&](const std::shared_ptr<Message>& m) { found.push_back(*m->conversation); });
  manager.repository("b")->add(makeMessage("7", "b"));
  manager.repository("c")->add(makeMessage("8", "c"));
  // "a" comes from the replay at subscription and "b" from the later add; a change in "b" does not
  // make "a" emit again.
  EXPECT_EQ(found, (std::vector<std::string>{"a", "b"}));
  subscription.dispose();
}

}  // namespace
}  // namespace wombat

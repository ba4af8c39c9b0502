/*
 * Feeds the presenter message lists and checks two results against each other: the script calls
 * the page receives and the presenter's own displayedMessages. Most tests follow one pattern: an
 * update sets the starting state, takePageCalls returns and empties the recorded calls, and a
 * second update is judged by what it alone sent. Calls are compared as text, so member order
 * inside a row counts. One long randomized test runs update and applyChanges side by side on two
 * presenters, and the last ones cover statuses, typing indicators, paging and a presenter with no
 * view.
 */
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "wombat/state/current_state_repository.h"
#include "wombat/state/message_list.h"
#include "wombat/webscreens/chat/chat_page_test_support.h"
#include "wombat/webscreens/messages/message_entity_conversion.h"

namespace wombat {
namespace {

using chattest::entity;
using ::testing::ElementsAre;

using Messages = std::vector<std::shared_ptr<MessageEntity>>;

// displayedIds keeps the order of displayedMessages, so the tests can check where a message ended
// up as well as whether it is there.
struct ChatPageMessagesTest : ::testing::Test, chattest::ChatPageFixture {
  std::vector<std::string> displayedIds() const {
    std::vector<std::string> ids;
    for (const auto& message : presenter->displayedMessages) ids.push_back(message->id);
    return ids;
  }
};

TEST_F(ChatPageMessagesTest, FirstListIsAddedInOneCallAndAnEqualListSendsNothing) {
  presenter->update({entity("1"), entity("2")});
  auto calls = takePageCalls();
  ASSERT_EQ(calls.size(), 1u);
  // rfind with start 0 can match nowhere but at position 0, so this is a prefix test on the call's
  // text.
  EXPECT_EQ(calls[0].rfind("addMessages [", 0), 0u) << calls[0];
  EXPECT_NE(calls[0].find("\"id\":\"1\""), std::string::npos);
  EXPECT_NE(calls[0].find("\"id\":\"2\""), std::string::npos);

  // Equal lists (fresh objects), one whose only change is the read flag, and an empty list.
  presenter->update({entity("1"), entity("2")});
  auto read = entity("2");
  read->read = true;
  presenter->update({entity("1"), read});
  // An empty list does not clear the page: no delete goes out, and "1" and "2" are still displayed
  // below.
  presenter->update({});
  EXPECT_TRUE(pageCalls().empty()) << pageCalls().front();
  EXPECT_THAT(displayedIds(), ElementsAre("1", "2"));
}

TEST_F(ChatPageMessagesTest, LocalCopyIsReplacedByTheServerEcho) {
  // The id and the random id are both 41, which marks a message as the local copy of something the
  // user has just sent.
  presenter->update({entity("41", 41, "hi", "reply_user", "loading")});
  takePageCalls();

  // Only the status changed: the id still equals the random id, so the page keeps "loading".
  presenter->update({entity("41", 41, "hi", "reply_user", "warning")});
  EXPECT_THAT(takePageCalls(),
              ElementsAre(R"(updateMessage 41 [{"id":"41"},{"status":"loading"},{"read":false},{"body":"hi"}])"));

  // The echo has a new id but keeps random id 41. That pairs it with the displayed copy, so the
  // call is addressed to the old id 41 while the row inside carries 9001, the id the page must use
  // from then on.
  auto echo = entity("9001", 41, "hi", "reply_user");
  // A set edit time adds an "edited" member to the row; the earlier row, without one, has no such
  // member.
  echo->edited = 1700000000;
  presenter->update({echo});
  EXPECT_THAT(
      takePageCalls(),
      ElementsAre(
          R"(updateMessage 41 [{"id":"9001"},{"status":""},{"read":false},{"body":"hi"},{"edited":1700000000}])"));
  ASSERT_EQ(presenter->displayedMessages.size(), 1u);
  // This compares pointers: the presenter keeps the very object it was given, not the old copy
  // with new values.
  EXPECT_EQ(presenter->displayedMessages[0], echo);
}

TEST_F(ChatPageMessagesTest, DeletionsThenUpdatesThenOneBatchOfAdditions) {
  // The random id 0 is passed here just to reach the body argument; it means the message has none.
  presenter->update({entity("1"), entity("2", 0, "old"), entity("3")});
  takePageCalls();
  presenter->update({entity("2", 0, "new"), entity("4"), entity("5")});
  // "1" and "3" leave although new messages have random id 0 too: 0 matches nothing.
  EXPECT_THAT(takePageCalls(),
              ElementsAre("deleteMessage 1", "deleteMessage 3",
                          R"(updateMessage 2 [{"id":"2"},{"status":""},{"read":false},{"body":"new"}])",
                          ::testing::StartsWith("addMessages")));
  // "2" was shown before and stays in front, and the new messages follow in the order of the given
  // list.
  EXPECT_THAT(displayedIds(), ElementsAre("2", "4", "5"));

  // An updated message moves to the end of the displayed list.
  presenter->update({entity("4"), entity("2", 0, "newer"), entity("5")});
  takePageCalls();
  // The displayed list was 2, 4, 5. Only "2" changed, so it is taken out and put at the end,
  // giving 4, 5, 2, although the given list has it in the middle.
  EXPECT_THAT(displayedIds(), ElementsAre("4", "5", "2"));
  presenter->update({entity("7", 70)});
  // Deletions follow the displayed order, not the order of the last list: 4, 5, 2. The random id
  // 70 matches none of them, so all three leave.
  EXPECT_THAT(takePageCalls(), ElementsAre("deleteMessage 4", "deleteMessage 5", "deleteMessage 2",
                                           ::testing::StartsWith("addMessages")));
  EXPECT_THAT(displayedIds(), ElementsAre("7"));
}

TEST_F(ChatPageMessagesTest, ASharedNonZeroRandomIdKeepsAMessageOnThePage) {
  presenter->update({entity("41", 41, "hi", "reply_user"), entity("1")});
  takePageCalls();
  // The local copy's id left the list, but a listed message carries its random id: it stays (and
  // is updated as that message's counterpart).
  presenter->update({entity("1"), entity("9001", 41, "hi", "reply_user")});
  EXPECT_THAT(takePageCalls(), ElementsAre(::testing::StartsWith("updateMessage 41")));
  // The counterpart replaces "41" and, being updated, goes to the end: 41, 1 becomes 1, 9001.
  EXPECT_THAT(displayedIds(), ElementsAre("1", "9001"));
}

TEST_F(ChatPageMessagesTest, ALongListReachesThePageInBatches) {
  Messages messages;
  // Two full batches and a remainder of three messages, so exactly three addMessages calls are
  // due, the last one short.
  const auto count = MessageListWebViewPresenter::kPageBatchSize * 2 + 3;
  for (std::size_t i = 0; i < count; ++i) messages.push_back(entity(std::to_string(i)));
  presenter->update(messages);
  const auto calls = engine().calls("addMessages");
  ASSERT_EQ(calls.size(), 3u);
  std::vector<std::string> ids;
  for (const auto& call : calls) {
    const auto records = pagetest::argument(call, 0);
    ASSERT_TRUE(records.ifArray());
    // A record without an id becomes "?", which fails the comparison below instead of being
    // skipped unnoticed.
    for (const auto& record : *records.ifArray()) ids.push_back(record.getString("id").value_or("?"));
  }
  ASSERT_EQ(ids.size(), count);
  // The ids joined over all batches must run 0, 1, 2 and so on: no message is lost, repeated or
  // moved at a batch border.
  for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(ids[i], std::to_string(i));
}

// A dialog's list changed step by step as the repository changes it (new messages, echoes
// replacing local copies, edits and read marks in place, removals), given to one presenter whole
// and to another by its changes: both pages must get the same additions and deletions, in the
// same order, and show the same messages. Updates differ only by a repeated row: a local copy
// shown as "loading" differs from its fresh copy's empty status once, which sends the page its
// unchanged row again.
TEST_F(ChatPageMessagesTest, ChangesAndWholeListsGiveThePageTheSameCalls) {
  // The second view brings its own engine. From here engine() is the one of the whole-list page,
  // while the fixture's first engine, engines.front(), belongs to the page fed by changes.
  auto wholeView = MessageListWebView::make(nullptr, environment);
  auto& wholeEngine = engine();
  wholeEngine.commit(pagetest::kWidgetBase + "external-widget/test/0.4.4/ios/");
  auto whole = MessageListWebViewPresenter::make(repositories);
  whole->attach(wholeView);
  auto& changesEngine = *engines.front();
  // Scripts sent while the pages were set up are dropped on both sides, so that step 0 compares
  // just its own calls.
  changesEngine.clearScripts();
  wholeEngine.clearScripts();

  // Builds new entities at every call, so neither presenter can recognise an unchanged message by
  // its pointer; it has to compare contents.
  auto entities = [](const auto& messages) {
    Messages made;
    for (const auto& message : messages) made.push_back(makeEntity(*message, "", ""));
    return made;
  };
  auto message = [](std::string id, std::int64_t randomId, std::string type, std::string body) {
    auto made = std::make_shared<Message>();
    made->id = std::move(id);
    made->randomId = randomId;
    made->type = std::move(type);
    made->body = std::move(body);
    made->conversation = "10";
    made->from = JsonValue::object({});
    return made;
  };
  auto ids = [](const MessageListWebViewPresenter& shown) {
    std::vector<std::string> found;
    for (const auto& entry : shown.displayedMessages) found.push_back(entry->id);
    return found;
  };

  // The seed is fixed, so every run goes through the same sequence and a failing step can be
  // repeated.
  std::mt19937 random(3);
  MessageList list;
  // The list as the changes presenter last received it. It is the base for changesSince and moves
  // on only after a successful applyChanges.
  MessageList given;
  // Stamps only grow, one for each added message; an edit later finds its place in the list by the
  // stamp.
  MessageList::Stamp stamp = 1;
  int nextId = 1;
  std::vector<std::int64_t> pendingCopies;  // random ids of listed local copies
  for (int step = 0; step < 300; ++step) {
    // 0 and 1 add messages, 2 sends a local copy, 3 brings an echo, 6 edits or marks as read, and
    // 4 and 5 remove. A 3 with no copy waiting also removes. An empty list is always added to, so
    // the later random() % list.size() never divides by zero.
    const auto choice = random() % 7;
    if (choice <= 1 || list.empty()) {
      const int count = 1 + static_cast<int>(random() % (step == 0 ? 40 : 3));
      std::vector<std::pair<MessageList::Stamp, MessageList::value_type>> added;
      for (int i = 0; i < count; ++i, ++nextId) {
        added.emplace_back(stamp++, message(std::to_string(nextId), 0, "reply_admin", "m" + std::to_string(nextId)));
      }
      list = list.appended(added);
    } else if (choice == 2) {
      // The user sends: a local copy whose id is its random id.
      const std::int64_t randomId = 100000 + nextId++;
      // Local copies get ids from 100000 up. Ordinary ids stay far below: at most 40 in step 0 and
      // 3 in each of the other 299 steps, under 1000 in all. expectRepeatedLocalRow tells the two
      // apart by this.
      list = list.appended({{stamp++, message(std::to_string(randomId), randomId, "reply_user", "mine")}});
      pendingCopies.push_back(randomId);
    } else if (choice == 3 && !pendingCopies.empty()) {
      // Its echo replaces it at the end of the list.
      const auto randomId = pendingCopies.front();
      // The oldest copy is answered first. It is certain to be listed still, because the removal
      // branch takes a removed copy out of pendingCopies.
      pendingCopies.erase(pendingCopies.begin());
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->randomId == randomId) {
          list = list.erased(i);
          // The list has just been replaced by a shorter one, so the scan must not go on with the
          // old index.
          break;
        }
      }
      list = list.appended({{stamp++, message(std::to_string(nextId++), randomId, "reply_user", "mine")}});
    } else if (choice == 6) {
      // An edit or a read mark: another object at the same place.
      const auto index = random() % list.size();
      // The edit is made on a copy, so changesSince has a separate before and after object to
      // report as a replacement.
      auto copy = std::make_shared<Message>(*list[index]);
      if (random() % 2) {
        copy->body += " (edited)";
      } else {
        // The message may be read already. Then a new object with equal contents takes the place,
        // which must send the page nothing different on either side.
        copy->read = true;
      }
      list = list.replacedAt(list.stampAt(index), copy);
    } else {
      const auto index = random() % list.size();
      // Without this, a later echo would look for a copy that is no longer listed. Messages with
      // random id 0 match no entry.
      std::erase(pendingCopies, list[index]->randomId);
      list = list.erased(index);
    }
    // Adds the step number to the message of any check that fails below.
    SCOPED_TRACE(step);
    whole->update(entities(list));
    // update ignores an empty list, so the changes are held back too. given stays at the last
    // non-empty list, and the next changesSince covers both steps at once.
    if (!list.empty()) {
      const auto changes = list.changesSince(given);
      ASSERT_TRUE(changes);
      std::vector<MessageEntityReplacement> replaced;
      for (const auto& [before, after] : changes->replaced) {
        replaced.push_back({makeEntity(*before, "", ""), makeEntity(*after, "", "")});
      }
      presenter->applyChanges(entities(changes->removed), entities(changes->added), replaced);
      given = list;
    }
    // The ids are compared without regard to order, since an update moves a message to the end and
    // the two sides may send different updates.
    auto sorted = [](std::vector<std::string> values) {
      std::sort(values.begin(), values.end());
      return values;
    };
    ASSERT_EQ(sorted(ids(*presenter)), sorted(ids(*whole)));
    // Splits off the updates, which may differ by a repeated row; all other calls must be equal
    // one by one and in the same order.
    auto split = [](const std::vector<web::ScriptCall>& calls) {
      std::pair<std::vector<web::ScriptCall>, std::vector<web::ScriptCall>> parts;
      for (const auto& call : calls) (call.function == "updateMessage" ? parts.second : parts.first).push_back(call);
      return parts;
    };
    const auto [changesOthers, changesUpdates] = split(changesEngine.calls());
    const auto [wholeOthers, wholeUpdates] = split(wholeEngine.calls());
    ASSERT_EQ(changesOthers, wholeOthers);
    // An update only one side sends is the repeated row of a local copy: its id is its random id
    // and it says "loading". The whole list sends it the first time it sees the copy again; the
    // changes send it when the copy itself changes (read, edited).
    auto expectRepeatedLocalRow = [](const web::ScriptCall& update) {
      const auto id = pagetest::argument(update, 0);
      // An ASSERT in a lambda leaves just the lambda, so the loops below go on to check the
      // remaining updates.
      ASSERT_TRUE(id.isString() && std::stoll(*id.ifString()) >= 100000) << update.arguments[0];
      ASSERT_NE(update.arguments[1].find(R"({"status":"loading"})"), std::string::npos) << update.arguments[1];
    };
    // The check runs in both directions, because either side may be the one that sends a row the
    // other leaves out.
    for (const auto& update : changesUpdates) {
      if (std::find(wholeUpdates.begin(), wholeUpdates.end(), update) == wholeUpdates.end()) {
        expectRepeatedLocalRow(update);
      }
    }
    for (const auto& update : wholeUpdates) {
      if (std::find(changesUpdates.begin(), changesUpdates.end(), update) == changesUpdates.end()) {
        expectRepeatedLocalRow(update);
      }
    }
    changesEngine.clearScripts();
    wholeEngine.clearScripts();
  }
}

TEST_F(ChatPageMessagesTest, VotesAndAutoRepliesGetTheMembersThePageReads) {
  auto vote = entity("1", 0, "", "vote");
  auto keptVote = entity("2", 0, "", "vote");
  // The vote is a string and the comment is an array, not text. The first is kept as it is and the
  // second becomes "".
  keptVote->metaData = JsonValue::object({{"vote", JsonValue::string("4")}, {"comment", JsonValue::array({})}});
  auto textMeta = entity("3", 0, "", "vote");
  // Metadata that is not an object has no members to complete, so it must come through untouched.
  textMeta->metaData = JsonValue::string("as is");
  auto autoReply = entity("4", 0, "", "auto_reply");
  auto local = entity("55", 55, "", "reply_user");
  presenter->update({vote, keptVote, textMeta, autoReply, local});

  // update fills in the members on the entities it was given, so the test can read them from its
  // own pointers. Existing members keep their place and missing ones are added after them.
  EXPECT_EQ(vote->metaData->asString(), R"({"comment":"","vote":0,"loading":false,"replied":false})");
  EXPECT_EQ(keptVote->metaData->asString(), R"({"vote":"4","comment":"","loading":false,"replied":false})");
  EXPECT_EQ(textMeta->metaData->asString(), R"("as is")");
  EXPECT_EQ(autoReply->metaData->asString(), R"({"loading":false,"replied":false})");
  EXPECT_EQ(local->status, "loading");
  EXPECT_NE(pageCalls().at(0).find(R"("meta_data":{"comment":"","vote":0)"), std::string::npos) << pageCalls().at(0);
}

TEST_F(ChatPageMessagesTest, MessageStatusesReachThePage) {
  // Message 12 was never listed here: a status goes to the page by id alone, as a row with that
  // single member.
  repositories.currentState->publishMessageStatus({"12", "warning"});
  EXPECT_THAT(takePageCalls(), ElementsAre(R"(updateMessage 12 [{"status":"warning"}])"));
}

TEST_F(ChatPageMessagesTest, TypingIndicatorLeavesBeforeTheOperatorsMessageAndAfterTenSeconds) {
  auto operatorSeven = JsonValue::object({{"id", JsonValue::int_(7)}, {"type", JsonValue::string("admin")}});
  // The indicator's id is the operator's id, 7. It matches the "from" id of the message below, the
  // number 7, and so that message can take the indicator away.
  presenter->showTyping(entity("7", 0, "", "typing_admin", "", operatorSeven));
  EXPECT_THAT(takePageCalls(), ElementsAre(::testing::HasSubstr(R"("id":"7")")));
  EXPECT_THAT(presenter->typingList(), ElementsAre("7"));

  ui.advance(3);
  presenter->update({entity("100", 0, "hello", "reply_admin", "", operatorSeven)});
  auto calls = takePageCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "deleteMessage 7");
  EXPECT_NE(calls[1].find(R"("id":"100")"), std::string::npos);
  EXPECT_THAT(displayedIds(), ElementsAre("100"));

  // 3 + 7.1 seconds is just past the ten. The message's arrival did not stop the timer, which
  // still sends its deletion and empties typingList.
  ui.advance(7.1);
  EXPECT_THAT(takePageCalls(), ElementsAre("deleteMessage 7"));
  EXPECT_TRUE(presenter->typingList().empty());
}

TEST_F(ChatPageMessagesTest, ASecondTypingEventRestartsTheTimer) {
  presenter->showTyping(entity("7", 0, "", "typing_admin"));
  ui.advance(6);
  presenter->showTyping(entity("7", 0, "", "typing_admin"));
  takePageCalls();
  // Twelve seconds after the first event but six after the second, so the indicator must still be
  // there; 4.1 more seconds bring it to 10.1.
  ui.advance(6);
  EXPECT_TRUE(pageCalls().empty());
  EXPECT_THAT(presenter->typingList(), ElementsAre("7"));
  ui.advance(4.1);
  EXPECT_THAT(takePageCalls(), ElementsAre("deleteMessage 7"));
  EXPECT_TRUE(presenter->typingList().empty());
}

TEST_F(ChatPageMessagesTest, TypingIndicatorsOfTheOpenDialogOnly) {
  repositories.currentState->saveOpenDialogId("10");
  auto typing = [](std::string conversation) {
    auto message = std::make_shared<Message>();
    message->id = "7";
    message->type = "typing_admin";
    message->conversation = std::move(conversation);
    message->from = JsonValue::object({});
    return message;
  };
  // The open dialog is 10, so an indicator for 11 is dropped before it reaches the page or
  // typingList.
  repositories.currentState->showTypingIndicator(typing("11"));
  EXPECT_TRUE(pageCalls().empty());
  repositories.currentState->showTypingIndicator(typing("10"));
  EXPECT_THAT(takePageCalls(), ElementsAre(::testing::HasSubstr(R"("type":"typing_admin")")));
  EXPECT_THAT(presenter->typingList(), ElementsAre("7"));
  repositories.currentState->saveOpenDialogId(std::nullopt);
}

TEST_F(ChatPageMessagesTest, OlderPagesLoadOneAtATime) {
  // Without a paginate position there is no older page to ask for, so scrolling to the top shows
  // no loader and leaves the loading flag unset.
  repositories.currentState->setPaginatePosition(std::nullopt);
  command("zeverovezadu://onScrollTop");
  ui.advance(0.2);
  EXPECT_TRUE(pageCalls().empty());
  EXPECT_FALSE(presenter->webViewIsLoadContent());

  // Without network settings the load fails at once; the flag is free again for the next one.
  repositories.currentState->saveOpenDialogId("10");
  repositories.currentState->setPaginatePosition("500");
  command("zeverovezadu://onScrollTop");
  ui.advance(0.15);
  // The second scroll comes 0.15 seconds after the first, and the two together must show the
  // loader once.
  command("zeverovezadu://onScrollTop");
  ui.advance(0.2);
  EXPECT_EQ(engine().scripts().back(), "window.webView.showBackContentLoader()");
  EXPECT_EQ(std::count(engine().scripts().begin(), engine().scripts().end(), "window.webView.showBackContentLoader()"),
            1);
  EXPECT_FALSE(presenter->webViewIsLoadContent());
  repositories.currentState->saveOpenDialogId(std::nullopt);
  repositories.currentState->setPaginatePosition(std::nullopt);
}

TEST_F(ChatPageMessagesTest, WithoutAViewTheStateStillChanges) {
  // This presenter is never attached to a view, so its calls have nowhere to go, yet
  // displayedMessages and typingList must follow all the same.
  auto detached = MessageListWebViewPresenter::make(repositories);
  detached->update({entity("1")});
  detached->showTyping(entity("7", 0, "", "typing_admin"));
  EXPECT_EQ(detached->displayedMessages.size(), 1u);
  EXPECT_THAT(detached->typingList(), ElementsAre("7"));
  EXPECT_TRUE(pageCalls().empty());
}

}  // namespace
}  // namespace wombat

/*
 * Types and taps through a real window into a composer bound to its presenter, and checks what
 * reaches a local HTTP service, what the message lists hold and which statuses come out. The
 * fixture binds everything in its constructor, so a test sets the open dialog, user or settings,
 * then types and taps. Subscriptions feed the `statuses` and `answers` members, and `waitFor` runs
 * the queue until they show the outcome. The clock stands still, so ids are predictable: the first
 * send of a test gets 1800000000 and the next 1800000001.
 */
#include "wombat/webscreens/composer/input_bar_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "tools/local_service/local_service.h"
#include "wombat/model/info_plist.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/dialog_repository.h"
#include "wombat/state/message_storing.h"
#include "wombat/state/messages_manager.h"
#include "wombat/state/user_repository.h"
#include "wombat/webscreens/composer/outgoing_message.h"

namespace wombat {
namespace {

using local_service::Fault;
using local_service::LocalService;
using namespace std::chrono_literals;

// A property list that turns request logging on, standing for the one a chat's runtime was given.
struct ComposerLoggingPlist : InfoPlist {
  // Answers for the logging key alone; any other key reads as absent.
  std::optional<std::string> getValue(Keys key, AppType) const override {
    if (key == Keys::requestLogging) return "1";
    return std::nullopt;
  }
};

/// A composer in a shown window, its presenter, a stored user of the stand-in service with one
/// dialog, the network settings of that user, and a clock that stays in one second.
class InputBarPresenterTest : public ::testing::Test {
 protected:
  InputBarPresenterTest() {
    // The order matters: the service's base URL goes into the bundle's property list, and the user
    // and dialog must exist before the settings take their token and `clearStoredMessages` uses
    // `dialogId`.
    service.start();
    library.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>");
    bundle::setLibraryBundleDirectory(library.directory());
    user = service.world().addUser();
    dialogId = service.world().addDialog(user.id, "hello");
    storedUser = User(user.id, user.token, false, true, {});
    settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, user.token, "7", user.id);
    // The expected ids rest on the numbering starting afresh for each test, so this source is set
    // here and taken away again in the destructor.
    MessageClock::setSource([] { return std::int64_t{1'800'000'000}; });
    repositories.currentState->reset();
    clearStoredMessages();
    repositories.currentState->updateMessageStatus()
        .subscribe([this](const MessageStatusUpdate& status) { statuses.push_back(status); })
        .disposed(bag);
    ui.window->makeKeyAndVisible();
    ui.window->addSubview(bar);
    bar->setFrame({0, 700, 375, 50});
    // `tapSend` reads the button's frame, so the bar needs its layout before the first tap.
    bar->layoutIfNeeded();
    presenter.attach(bar);
    presenter.sendAction().subscribe([this](const rx::Unit&) { ++answers; }).disposed(bag);
  }
  // The subscriptions go first because their callbacks write into this object; detaching then
  // drops replies still under way before the shared state is emptied.
  ~InputBarPresenterTest() override {
    bag.dispose();
    presenter.dettach();
    repositories.currentState->reset();
    clearStoredMessages();
    MessageClock::reset();
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  // The stand-in's dialog ids repeat between tests; each test starts with empty lists.
  void clearStoredMessages() {
    // List "0" takes the copies of sends made with no open dialog, so it has to be emptied as well
    // as the dialog's own list.
    repositories.messages->repository("0")->clear();
    repositories.messages->repository(dialogId)->clear();
    repositories.dialogs->reset();
  }
  // Returns a snapshot: a message stored later does not show in it, so a test calls this again
  // after each change.
  std::vector<std::shared_ptr<Message>> listOf(const std::string& id) {
    return repositories.messages->repository(id)->messages().value().toVector();
  }

  // The pass of the loop after the insert hands the edit on before the test continues. A test that
  // needs an edit and a press in one pass calls `insertText` itself.
  void type(const std::string& text) {
    bar->textView()->insertText(text);
    ui.advance(0);
  }
  // Taps the middle of the button in window coordinates. With the bar at y 700, a button at {300,
  // 5, 60, 40} has its middle at (330, 25) in the bar and is tapped at (330, 725). Going through
  // the window lets a disabled button refuse the tap.
  void tapSend() {
    const ui::Rect f = bar->sendButton()->frame();
    ui::tap(ui.window, bar->convert(ui::Point{f.x + f.width / 2, f.y + f.height / 2}, nullptr));
  }
  // Returns as soon as `done` holds, and false after ten seconds. Tests that expect no request
  // cannot wait for a condition, so they advance the clock by half a second instead.
  bool waitFor(const std::function<bool()>& done) { return ui.scope.queue().runUntil(done, 10s); }
  std::string text() const { return bar->textView()->text(); }

  // One store folder for the whole suite (the stored user lives there).
  static void SetUpTestSuite() { defaults = std::make_unique<sdk_test::ScopedDefaultsFolder>(); }
  // Lets go of the folder when the suite ends instead of leaving it to the destruction of statics.
  static void TearDownTestSuite() { defaults.reset(); }
  static inline std::unique_ptr<sdk_test::ScopedDefaultsFolder> defaults;

  // Members are destroyed in reverse order, so this outlives the bar, the client and the presenter
  // below.
  ui::uitest::UiFixture ui;
  bundle::TemporaryBundle library;
  LocalService service;
  local_service::WorldUser user;
  std::string dialogId;
  std::shared_ptr<InputBar> bar = InputBar::make(ui::Color::black());
  /// The session the presenter's sends go out with, as the chat's runtime would give it.
  std::shared_ptr<NetworkSettings> settings;
  /// The chat's state the presenter works on.
  SdkRepositories repositories = SdkRepositories::make(storage::UserDefaults::standard());
  /// The user the chat's facade has stored; the standard store holds none.
  std::optional<User> storedUser;
  /// The client of the chat's runtime.
  http::HttpClient client;
  // Declared after `client`, to which it holds a plain pointer, so that it is destroyed first. The
  // two lambdas read the members at each send, which lets a test change `settings` or `storedUser`
  // after binding. The copied repositories share their state with the fixture's.
  InputBarPresenter presenter{[this] { return settings; }, DeliveryRequests{&client, nullptr}, repositories,
                              [this] { return storedUser; }};
  // Kept in order of arrival and compared as a whole, so one status too many fails a test too.
  std::vector<MessageStatusUpdate> statuses;
  // Counts the answers of the fixture's `presenter`; a test with a presenter of its own needs its
  // own counter.
  int answers = 0;
  rx::DisposeBag bag;
};

TEST(OutgoingMessageTest, LocalCopyCarriesTheUsersIdAndARandomIdThatNeverRepeats) {
  std::int64_t now = 1'800'000'000;
  // Reads `now` by reference, so adding to it moves the clock.
  MessageClock::setSource([&] { return now; });
  const User user("42", "token", false, false, {});
  auto first = localOutgoingMessage("  hi  ", user, std::nullopt);
  auto second = localOutgoingMessage("again", user, std::string("77"));
  now += 5;
  auto later = localOutgoingMessage("later", user, std::string("77"));
  // The source refers to a local variable, so it must be gone before this test returns.
  MessageClock::reset();

  EXPECT_EQ(first->randomId, 1'800'000'000);
  EXPECT_EQ(first->id, "1800000000");
  EXPECT_EQ(first->body, "  hi  ");
  EXPECT_EQ(first->type, "reply_user");
  EXPECT_EQ(first->direction, "u2a");
  // No open dialog becomes "0", the value that makes `deliverMessages` start a conversation
  // instead of replying.
  EXPECT_EQ(first->conversation, "0");
  EXPECT_EQ(first->from, JsonValue::string("42"));
  EXPECT_TRUE(first->read);
  EXPECT_EQ(first->sentVia, "sdk_ios");
  EXPECT_EQ(first->replyType, "text");
  // A second send within the same second still gets an id of its own.
  EXPECT_EQ(second->randomId, 1'800'000'001);
  EXPECT_EQ(second->conversation, "77");
  // The clock has passed the last id given, 1800000001, so the id is the clock's second again and
  // not 1800000002.
  EXPECT_EQ(later->randomId, 1'800'000'005);

  // The type decides the direction: "reply_admin" gives "a2u" where "reply_user" gave "u2a". The
  // id is the random id as text, here "0".
  auto welcome = makeMessage("welcome", JsonValue::string("0"), std::nullopt, 0, "reply_admin");
  EXPECT_EQ(welcome->direction, "a2u");
  EXPECT_EQ(welcome->id, "0");
}

TEST_F(InputBarPresenterTest, SendButtonTakesTapsOnlyForTextWithMoreThanWhiteSpace) {
  type("  \n ");
  tapSend();
  ui.advance(0);
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(text(), "  \n ") << "a refused tap leaves the text";
  // The text is now two spaces, a newline, a space and "x"; the first character that is not white
  // space is at index 4, so `isSendable` holds.
  type("x");
  EXPECT_TRUE(bar->sendButton()->isUserInteractionEnabled());
}

TEST_F(InputBarPresenterTest, APressInTheSamePassAsTheLastEditSendsTheTextTheComposerHolds) {
  // An open dialog turns both sends into replies, so a single route collects their bodies below.
  repositories.currentState->saveOpenDialogId(dialogId);
  struct Case {
    const char* what;
    std::string typedBefore;  // typed and handed on before the last edit
    std::string lastEdit;     // typed in the same pass of the loop as the press
  };
  const std::vector<Case> cases = {
      {"the keystroke that makes the text sendable", "", "x"},
      {"a last keystroke after earlier ones", "Hello", "!"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    if (!c.typedBefore.empty()) type(c.typedBefore);
    // No pass of the loop follows. If the button waited for one, the first case would tap a
    // disabled button; if the send used an earlier text, the second would send "Hello" without the
    // "!".
    bar->textView()->insertText(c.lastEdit);
    tapSend();
    EXPECT_EQ(text(), "") << c.what;
    expected.push_back(c.typedBefore + c.lastEdit);
    // Waiting for each answer keeps the requests in the order of `expected`: one answer after the
    // first case, two after the second.
    ASSERT_TRUE(waitFor([&] { return answers == static_cast<int>(expected.size()); })) << c.what;
  }
  std::vector<std::string> bodies;
  for (const auto& reply : service.requests("POST", "conversations/*/reply"))
    bodies.push_back(reply.formValue("body").value_or(""));
  EXPECT_EQ(bodies, expected);
}

TEST_F(InputBarPresenterTest, WithoutDialogTheTextStartsAConversationThatBecomesTheOpenDialog) {
  type(" hello there ");
  tapSend();
  EXPECT_EQ(text(), "") << "the composer empties at once";
  ASSERT_TRUE(waitFor([&] { return answers == 1; }));

  const auto starts = service.requests("POST", "users/*/startconversation");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].formValue("body"), " hello there ");
  // A started conversation publishes the empty status, while a successful reply publishes none.
  EXPECT_EQ(statuses, (std::vector<MessageStatusUpdate>{{"1800000000", ""}}));
  // The delivery saves the new dialog before it fires the answer event, so the id is already there
  // once `answers` is 1.
  const auto opened = repositories.currentState->dialogId().value();
  ASSERT_TRUE(opened);
  EXPECT_FALSE(opened->empty());
  EXPECT_NE(*opened, "0");
}

TEST_F(InputBarPresenterTest, RepliesCarryTheirRandomIdsAndFailuresAreMarkedWarning) {
  repositories.currentState->saveOpenDialogId(dialogId);
  // Two sends in the same second: two requests with ids of their own; the second fails.
  type("one");
  tapSend();
  ASSERT_TRUE(waitFor([&] { return answers == 1; }));
  // Set after the first answer, so that the fault meets the second reply alone.
  service.setFault("POST", "conversations/*/reply", Fault::errorEnvelope(500, "boom", "Broken"));
  type("two");
  tapSend();
  // An error envelope is still an answer: the reply handler publishes "warning" and then fires the
  // event, so the count reaches 2 although the send failed.
  ASSERT_TRUE(waitFor([&] { return answers == 2; }));

  const auto replies = service.requests("POST", "conversations/*/reply");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].routePath, "conversations/" + dialogId + "/reply");
  EXPECT_EQ(replies[0].formValue("body"), "one");
  EXPECT_EQ(replies[0].formValue("random_id"), "1800000000");
  EXPECT_EQ(replies[1].formValue("random_id"), "1800000001");
  // A successful reply publishes nothing; the echo over the socket replaces the local copy.
  EXPECT_EQ(statuses, (std::vector<MessageStatusUpdate>{{"1800000001", "warning"}}));
}

TEST_F(InputBarPresenterTest, LocalCopyIsListedBeforeTheAnswerAndTheServersEchoReplacesIt) {
  repositories.currentState->saveOpenDialogId(dialogId);
  type("echo me");
  tapSend();
  // Listed within the tap, before the service has answered.
  auto listed = listOf(dialogId);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->id, "1800000000");
  EXPECT_EQ(listed[0]->body, "echo me");
  EXPECT_EQ(listed[0]->conversation, dialogId);
  EXPECT_EQ(answers, 0);
  // The copy is filed under the conversation it carries, so list "0" stays empty while a dialog is
  // open.
  EXPECT_TRUE(listOf("0").empty());
  ASSERT_TRUE(waitFor([&] { return answers == 1; }));
  EXPECT_EQ(listOf(dialogId).size(), 1u) << "a successful reply leaves the local copy as it is";

  // The server's copy carries the same random id and type under an id of its own, and is stored
  // the way the real-time channel stores arriving messages.
  auto echo = makeMessage("echo me", JsonValue::string(user.id), dialogId, 1'800'000'000, "reply_user");
  // `makeMessage` would give the echo the id "1800000000", the same as the local copy's. With
  // another id, the match has to come from the random id and type.
  echo->id = "server-981";
  RepositoryMessageStore store(repositories.dialogs, repositories.messages);
  // The entry found is handed over as the one to replace; without a match the list would grow to
  // two.
  storeMessage(echo, repositories.messages->repository(dialogId)->find(*echo), store);
  listed = listOf(dialogId);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->id, "server-981");
}

TEST_F(InputBarPresenterTest, WithoutDialogTheLocalCopyGoesToTheListOfDialogZero) {
  type("first words");
  tapSend();
  const auto listed = listOf("0");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->body, "first words");
  EXPECT_EQ(listed[0]->conversation, "0");
  ASSERT_TRUE(waitFor([&] { return answers == 1; }));
  EXPECT_EQ(listOf("0").size(), 1u) << "the copy stays under dialog 0 once the conversation started";
}

TEST_F(InputBarPresenterTest, WithoutStoredUserNothingIsSentAndTheTextStays) {
  // The presenter asks for the user at each send, so this takes effect although it is already
  // bound. `sendMessage` then returns false, and the tap handler skips clearing the text.
  storedUser.reset();
  type("keep me");
  tapSend();
  ui.advance(0.5);
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(text(), "keep me");
  EXPECT_EQ(answers, 0);
  EXPECT_TRUE(listOf("0").empty()) << "nothing is stored either";
}

TEST_F(InputBarPresenterTest, AComposerOfNoChatSendsNothingAndKeepsTheText) {
  // Empty repositories fail the completeness check, which comes before the first use of
  // `currentState` and before a message is made. The presenter is not attached, so `sendMessage`
  // is called directly.
  InputBarPresenter orphan{[this] { return settings; }, DeliveryRequests{&client, nullptr}, SdkRepositories{},
                           [this] { return storedUser; }};
  EXPECT_FALSE(orphan.sendMessage("lost?"));
  ui.advance(0.5);
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_TRUE(listOf("0").empty());
  EXPECT_TRUE(statuses.empty());
}

TEST_F(InputBarPresenterTest, WithoutNetworkSettingsTheMessageIsMarkedWarning) {
  // Null settings leave the delivery without a service. Unlike a missing user, this still stores
  // the local copy and returns true; the message is marked "warning" and no answer event fires.
  settings = nullptr;
  type("offline");
  tapSend();
  ui.advance(0.5);
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(statuses, (std::vector<MessageStatusUpdate>{{"1800000000", "warning"}}));
  EXPECT_EQ(answers, 0);
}

// The sends take the chat's runtime's client and property list, never the process's: without a
// client nothing goes out, and the runtime's request-logging setting logs them.
TEST_F(InputBarPresenterTest, SendsGoThroughTheClientAndPropertyListOfTheChatsRuntime) {
  repositories.currentState->saveOpenDialogId(dialogId);
  // Works on the fixture's repositories, so its status arrives in `statuses` even though it is
  // bound to no composer.
  InputBarPresenter clientless{[this] { return settings; }, DeliveryRequests{nullptr, nullptr}, repositories,
                               [this] { return storedUser; }};
  EXPECT_TRUE(clientless.sendMessage("no client"));
  ui.advance(0.5);
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_EQ(statuses, (std::vector<MessageStatusUpdate>{{"1800000000", "warning"}}));

  // Declared before `logged`, which keeps a plain pointer to it, so that it is destroyed after it.
  ComposerLoggingPlist logging;
  InputBarPresenter logged{[this] { return settings; }, DeliveryRequests{&client, &logging}, repositories,
                           [this] { return storedUser; }};
  int loggedAnswers = 0;
  logged.sendAction().subscribe([&](const rx::Unit&) { ++loggedAnswers; }).disposed(bag);
  // Starts right before the send, so that the request's log entry falls within it.
  log::ScopedLogCapture capture;
  EXPECT_TRUE(logged.sendMessage("logged"));
  ASSERT_TRUE(waitFor([&] { return loggedAnswers == 1; }));
  // The send without a client left no request behind, so the one reply counted here is the logged
  // one.
  ASSERT_EQ(service.requests("POST", "conversations/*/reply").size(), 1u);
  const auto entries = capture.entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const log::LogEntry& entry) {
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    return entry.text.rfind("Request: POST ", 0) == 0 &&
           entry.text.find("conversations/" + dialogId + "/reply") != std::string::npos;
  })) << "the runtime's property list asks for request logging; the process's does not";
}

TEST_F(InputBarPresenterTest, AfterDettachTapsAndEditsNoLongerReachThePresenter) {
  repositories.currentState->saveOpenDialogId(dialogId);
  // Enables the button while the presenter is still bound. Detaching leaves that state as it is,
  // so the later tap shows that the send subscription is gone, not that the button refuses.
  type("x");
  presenter.dettach();
  EXPECT_EQ(presenter.object(), nullptr);
  type("y");
  tapSend();
  ui.advance(0.5);
  EXPECT_EQ(service.requestCount(), 0u);
  // The text view takes edits without a presenter, and clearing the text was the presenter's part,
  // so both letters remain.
  EXPECT_EQ(text(), "xy");
}

}  // namespace
}  // namespace wombat

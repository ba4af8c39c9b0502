/*
 * Sends commands to the chat page's presenter, as page URLs or by direct calls, and checks what
 * comes out: calls to the page, steps for the navigation, opened addresses and HTTP requests. The
 * requests reach a local service started by the fixture, which records them and can be told to
 * fail. Timers are moved with ui.advance, while answers over HTTP are awaited by running the main
 * queue. A test that needs the network calls connect first; without it the presenter has no
 * session and sends nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/local_service/local_service.h"
#include "wombat/model/info_plist.h"
#include "wombat/navigation/wb_step.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/log/log_capture.h"
#include "wombat/screens_core/sdk_step.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/messages_manager.h"
#include "wombat/webscreens/chat/chat_page_test_support.h"

namespace wombat {
namespace {

using ::testing::ElementsAre;

// Points the library's property list at the local service, so that requests made by the code under
// test end there.
struct ChatPageCommandsTest : ::testing::Test, chattest::ChatPageFixture {
  ChatPageCommandsTest() {
    // The service is started first, because the property list written next carries its base URL.
    service.start();
    library.writeInfoPlist("<key>widgetUrl</key><string>" + pagetest::kWidgetBase +
                           "</string><key>apiUrl</key><string>" + service.baseUrl() + "</string>");
  }
  // Done in the destructor so that it also happens when a failed ASSERT ends a test early.
  ~ChatPageCommandsTest() override { repositories.currentState->saveOpenDialogId(std::nullopt); }
  /// Gives the page's presenter a session, as the chat flow does from its runtime.
  void connect() {
    auto settings = std::make_shared<NetworkSettings>(NetworkSettings::ConnectionType::sdk, "token", "app", "user");
    presenter->networkSettings = [settings] { return settings; };
    presenter->httpClient = &http::HttpClient::shared();
  }
  /// Runs the main queue until the page got `count` calls (or 10 s pass).
  void waitForPageCalls(std::size_t count) {
    // Waits for at least count calls, counting those already recorded. Tests that wait twice
    // therefore empty the list with takePageCalls in between.
    EXPECT_TRUE(ui.scope.queue().runUntil([&] { return pageCalls().size() >= count; }, std::chrono::seconds(10)))
        << ::testing::PrintToString(pageCalls());
  }
  const SdkStep* sdkStep(std::size_t index) const {
    // Gives null for a step that was not recorded, so a test can check the pointer instead of
    // reading past the end.
    return index < steps.size() ? steps[index].as<SdkStep>() : nullptr;
  }

  local_service::LocalService service;
};

TEST_F(ChatPageCommandsTest, IdentifySendsThePropertiesAndShowsProgressForHalfASecond) {
  // The page view's own presenter answers identify; it is not the attached one.
  auto pagePresenter = MessageListWebViewPresenter::make(repositories);
  view->setPresenter(pagePresenter);
  // Hides the fixture's steps: this list records the page presenter's steps, not those of the
  // attached one.
  std::vector<flow::Step> steps;
  pagePresenter->steps.subscribe([&](const flow::Step& step) { steps.push_back(step); }).disposed(bag);
  std::vector<std::string> sent;
  pagePresenter->userPropertySink = [&](const std::vector<UserProperty>& properties) {
    for (const auto& property : properties) {
      sent.push_back(property.key() + "=" + property.value() + " " +
                     std::string(UserProperty::rawValue(property.operation())));
    }
  };
  command("zeverovezadu://identify?name=Ann&email=ann%40example.org");
  // The parameters' order is left open. The values arrive decoded, "%40" as "@".
  EXPECT_THAT(sent,
              ::testing::UnorderedElementsAre("name=Ann update_or_create", "email=ann@example.org update_or_create"));
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].as<SdkStep>()->kind(), SdkStep::Kind::showProgress);
  // At 0.4 seconds the progress still shows; the next 0.1 completes the half second and brings the
  // second step.
  ui.advance(0.4);
  EXPECT_EQ(steps.size(), 1u);
  ui.advance(0.1);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].as<SdkStep>()->kind(), SdkStep::Kind::hideProgress);
  // The view belongs to the fixture and outlives this test's local variables, which the sink
  // captures by reference, so the presenter is taken away from it here.
  view->setPresenter(nullptr);
}

// The progress timer does not keep the presenter: one that its screen lets go during the half
// second goes at once, and no step follows.
TEST_F(ChatPageCommandsTest, APresenterLetGoDuringIdentifysProgressGoesAtOnce) {
  auto pagePresenter = MessageListWebViewPresenter::make(repositories);
  view->setPresenter(pagePresenter);
  std::vector<flow::Step> steps;
  pagePresenter->steps.subscribe([&](const flow::Step& step) { steps.push_back(step); }).disposed(bag);
  pagePresenter->userPropertySink = [](const std::vector<UserProperty>&) {};
  command("zeverovezadu://identify?name=Ann");
  ASSERT_EQ(steps.size(), 1u);
  // A weak pointer watches the presenter without keeping it alive.
  const std::weak_ptr<MessageListWebViewPresenter> weak = pagePresenter;
  view->setPresenter(nullptr);
  // The view and this local pointer are both let go; if the presenter still lived now, the timer's
  // subscription would be what holds it.
  pagePresenter.reset();
  EXPECT_TRUE(weak.expired()) << "the progress timer's subscription keeps its presenter";
  ui.advance(0.5);
  // The half second has passed and the count is still 1: no hideProgress was sent.
  EXPECT_EQ(steps.size(), 1u);
}

TEST_F(ChatPageCommandsTest, ContactDetailsGoAsTheyAreAndReportTheAnswer) {
  connect();
  // Decodes to "+7 900 " with a space at the end, which must reach the server untrimmed.
  command("zeverovezadu://sendContactDetails?messageId=5&type=phone&value=%2B7%20900%20");
  ui.advance(0.2);
  // The page hears of the request before the answer, which may already have come by now.
  ASSERT_FALSE(pageCalls().empty());
  EXPECT_EQ(pageCalls().at(0), R"(updateMessageInputStatus 5 [{"loading":false}])");
  // One call for the start of the request and one for its answer; the answer comes over HTTP, so
  // advancing the timers is not enough.
  waitForPageCalls(2);
  EXPECT_EQ(pageCalls().at(1), R"(updateMessageInputStatus 5 [{"loading":true},{"replied":true}])");
  auto sent = service.requests("POST", "users/*/props");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formValue("operations"), R"([{"op":"update_or_create","key":"$phone","value":"+7 900 "}])");

  // A blank value sends nothing at all.
  takePageCalls();
  // Two encoded spaces, which pass as a value in the URL but are blank once decoded.
  command("zeverovezadu://sendContactDetails?messageId=5&type=phone&value=%20%20");
  ui.advance(0.2);
  EXPECT_TRUE(pageCalls().empty());
  // Still the one request from before: the service's record is not emptied by takePageCalls.
  EXPECT_EQ(service.requests("POST", "users/*/props").size(), 1u);
}

TEST_F(ChatPageCommandsTest, ContactDetailsWithAnErrorAnswerAreNotReplied) {
  connect();
  service.setFault("POST", "users/*/props", local_service::Fault::errorEnvelope(422, "invalid_params", "bad"));
  presenter->sendContactDetails("5", "email", "a@b.c");
  waitForPageCalls(2);
  // Checks only the start of the row and that it does not say "replied": true, so the test accepts
  // a refusal reported either as an answer or as an error.
  EXPECT_EQ(pageCalls().at(1).rfind(R"(updateMessageInputStatus 5 [{"loading":true},)", 0), 0u) << pageCalls().at(1);
  EXPECT_EQ(pageCalls().at(1).find(R"({"replied":true})"), std::string::npos) << pageCalls().at(1);
}

// A property list that turns request logging on, standing for the one the chat's runtime was given.
struct PageCommandLoggingPlist : InfoPlist {
  std::optional<std::string> getValue(Keys key, AppType) const override {
    // Sets the logging key alone and gives nothing for any other, so whatever the test sees in the
    // log comes from this one setting.
    if (key == Keys::requestLogging) return "1";
    return std::nullopt;
  }
};

// Contact details and votes go through the client and the property list the flow gave the
// presenter from its runtime, never the process's: without a client nothing goes out, and the
// runtime's request-logging setting logs them.
TEST_F(ChatPageCommandsTest, ContactDetailsAndVotesTakeTheClientAndPropertyListOfTheRuntime) {
  connect();
  // The session stays in place and just the client is missing, which must be enough to stop both
  // commands.
  presenter->httpClient = nullptr;
  presenter->sendContactDetails("5", "email", "a@b.c");
  presenter->sendVote("6", "5", std::nullopt);
  ui.advance(0.5);
  EXPECT_TRUE(service.requests().empty());

  http::HttpClient client;
  PageCommandLoggingPlist logging;
  presenter->httpClient = &client;
  presenter->infoPlist = &logging;
  // The capture has to be open before the request is made, or its log entry would be missed.
  log::ScopedLogCapture capture;
  // The attempt without a client already told the page of the contact details. Dropping that call
  // makes the wait for two calls below count just the new request.
  takePageCalls();
  presenter->sendContactDetails("5", "email", "a@b.c");
  waitForPageCalls(2);
  ASSERT_EQ(service.requests("POST", "users/*/props").size(), 1u);
  const auto entries = capture.entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const log::LogEntry& entry) {
    return entry.text.rfind("Request: POST ", 0) == 0 && entry.text.find("/props") != std::string::npos;
  })) << "the runtime's property list asks for request logging; the process's does not";
}

TEST_F(ChatPageCommandsTest, VoteWithACommentReportsTheVoteOrAWarning) {
  connect();
  // The server accepts a vote only on a message it knows, so a user, a dialog and an operator's
  // message are created in the service first.
  auto user = service.world().addUser();
  auto dialog = service.world().addDialog(user.id, "question");
  auto rated = service.world().addOperatorMessage(dialog, "rate me");
  ASSERT_TRUE(rated);

  presenter->sendVote(rated->id, "5", "ok");
  // Checked without waiting: the loading row is sent during sendVote itself, before any answer can
  // be handled.
  EXPECT_THAT(pageCalls(), ElementsAre("updateMessageInputStatus " + rated->id + R"( [{"loading":true}])"));
  waitForPageCalls(2);
  EXPECT_EQ(takePageCalls().at(1), "updateMessageInputStatus " + rated->id + R"( [{"loading":false},{"vote":5}])");

  // The server refuses a vote on a message it does not know: the page shows the warning.
  presenter->sendVote("404", "4", "comment");
  // takePageCalls emptied the record above, so these two are the loading row and the warning for
  // message 404.
  waitForPageCalls(2);
  EXPECT_EQ(takePageCalls().at(1), R"(updateMessageInputStatus 404 [{"loading":false},{"status":"warning"}])");
}

TEST_F(ChatPageCommandsTest, VoteWithoutACommentIsQuietAndBadVotesSendNothing) {
  connect();
  auto user = service.world().addUser();
  auto rated = service.world().addOperatorMessage(service.world().addDialog(user.id, "question"), "rate me");
  // Two votes within 200 ms: only the second is sent.
  command("zeverovezadu://sendEvaluation?messageId=" + rated->id + "&value=1");
  ui.advance(0.1);
  command("zeverovezadu://sendEvaluation?messageId=" + rated->id + "&value=-2");
  ui.advance(0.2);
  // A vote without a comment gives the page nothing to wait for, so the wait is on the service's
  // record of requests instead.
  EXPECT_TRUE(ui.scope.queue().runUntil(
      [&] { return service.requests("POST", "conversationparts/*/meta_data").size() == 1; }, std::chrono::seconds(10)));
  auto sent = service.requests("POST", "conversationparts/*/meta_data");
  EXPECT_EQ(sent.at(0).formValue("meta_data"), R"({"vote":-2})");

  // None is a whole number: "five" has no digits, "5.5" goes on after the 5, and the last two hold
  // no number at all.
  for (const char* vote : {"five", "5.5", "", "+"}) presenter->sendVote(rated->id, vote, std::nullopt);
  // The vote itself is valid here; the blank comment alone must stop it.
  presenter->sendVote(rated->id, "5", " \n ");
  presenter->sendVote(std::nullopt, "5", "ok");
  ui.advance(0.5);
  EXPECT_TRUE(pageCalls().empty()) << pageCalls().front();
  // The record still holds the one request from the first part, so none of the five calls above
  // added another.
  EXPECT_EQ(service.requests("POST", "conversationparts/*/meta_data").size(), 1u);
}

TEST_F(ChatPageCommandsTest, FailedMessageSheetOffersRetryDeleteAndCancel) {
  command("zeverovezadu://clickErrorMessage?messageId=31");
  ui.advance(0.2);
  ASSERT_EQ(steps.size(), 1u);
  ASSERT_NE(sdkStep(0), nullptr);
  const auto& actions = *sdkStep(0)->actions();
  // The order is part of the check. The first title is not compared, as it is looked up in the
  // library bundle and is empty without one.
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].style, AlertAction::Style::default_);
  EXPECT_EQ(actions[1].title, "Удалить");
  EXPECT_EQ(actions[1].style, AlertAction::Style::destructive);
  EXPECT_EQ(actions[2].title, "Отмена");
  EXPECT_EQ(actions[2].style, AlertAction::Style::cancel);
  takePageCalls();
  // Runs the delete action as a tap on the sheet would; the message leaves the page by the id
  // given in the command.
  actions[1].handler();
  EXPECT_THAT(pageCalls(), ElementsAre("deleteMessage 31"));
}

TEST_F(ChatPageCommandsTest, LinksOpenOnlyAsWebAddresses) {
  const struct {
    std::string text;
    std::optional<std::string> opened;
  } cases[] = {
      {"https://example.org/a?b=1", "https://example.org/a?b=1"},
      {"http://example.org", "http://example.org"},
      {"example.org", "https://example.org"},
      {"example.org/path?q=1", "https://example.org/path?q=1"},
      {"localhost:8080/x", "https://localhost:8080/x"},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:ann@example.org", std::nullopt},
      {"ftp://example.org/file", std::nullopt},
      {"two words", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageListWebViewPresenter::externalLinkUrl(c.text), c.opened) << c.text;
  }

  // Through the page: a burst of links opens the last one, once.
  command("zeverovezadu://openLink?url=example.org%2Ffirst");
  // Follows at once, before the first link has been acted on, and takes its place.
  command("zeverovezadu://openLink?url=example.org%2Fsecond");
  ui.advance(0.2);
  EXPECT_THAT(ui.services->openedURLs(), ElementsAre("https://example.org/second"));
}

TEST_F(ChatPageCommandsTest, RetryShowsTheFailedMessageLoadingAndSendsItOnceOrNothingForAnUnknownId) {
  auto repository = repositories.messages->repository("77");
  // Starts from an empty list, so the failed message is the only one the retry can find in this
  // dialog.
  repository->clear();
  auto failed = std::make_shared<Message>();
  failed->id = "31";
  // Equal to the id, as for a message that has not yet been replaced by its server echo.
  failed->randomId = 31;
  failed->conversation = "77";
  failed->body = "hello";
  failed->type = "reply_user";
  repository->add(failed);
  // The command carries just the message id, so the dialog is set as the open one for the retry to
  // find the message in.
  repositories.currentState->saveOpenDialogId("77");
  std::vector<std::string> statuses;
  // Records the statuses published through the repository, apart from what the page is told
  // directly. The "loading" row below appears in the page calls and not here.
  auto watch = repositories.currentState->updateMessageStatus().subscribe(
      [&](const auto& update) { statuses.push_back(update.second); });

  command("zeverovezadu://clickErrorMessage?messageId=31");
  ui.advance(0.2);
  ASSERT_EQ(steps.size(), 1u);
  takePageCalls();
  (*sdkStep(0)->actions())[0].handler();
  // Runs what is already due on the main queue without moving the time on.
  ui.advance(0);
  ASSERT_FALSE(pageCalls().empty());
  EXPECT_EQ(pageCalls().front(), R"(updateMessage 31 [{"status":"loading"}])");
  // Without network settings the one delivery marks it "warning" and sends nothing.
  EXPECT_THAT(statuses, ElementsAre("warning"));
  // connect was not called, so there is no session and the retry must end before any request.
  EXPECT_TRUE(service.requests().empty());

  takePageCalls();
  presenter->retrySending("no-such-message");
  ui.advance(0);
  EXPECT_TRUE(pageCalls().empty());
  // The subscription writes to the local statuses, so it is ended before that goes out of scope.
  watch.dispose();
  repository->clear();
}

TEST_F(ChatPageCommandsTest, ImageTapOpensTheDialogsImagesAtTheTappedOne) {
  // Builds a message with just the members the image lookup reads.
  auto message = [](std::string id, JsonValue attachments) {
    auto m = std::make_shared<Message>();
    m->id = std::move(id);
    m->conversation = "77";
    m->attachments = std::move(attachments);
    return m;
  };
  auto attachment = [](std::string mime, std::string url) {
    return JsonValue::array(
        {JsonValue::object({{"mime_type", JsonValue::string(mime)}, {"url", JsonValue::string(url)}})});
  };
  auto repository = repositories.messages->repository("77");
  repository->clear();
  // Of the four messages, the PDF and the empty attachment list must be left out, so the fourth
  // message becomes the second image.
  repository->add(message("1", attachment("image/png", "https://cdn/a.png")));
  repository->add(message("2", attachment("application/pdf", "https://cdn/b.pdf")));
  repository->add(message("3", JsonValue::array({})));
  repository->add(message("4", attachment("image/jpeg", "https://cdn/c.jpg")));
  repositories.currentState->saveOpenDialogId("77");

  presenter->openImage("https://cdn/c.jpg");
  presenter->openImage("https://cdn/unknown.png");
  presenter->openImage(std::nullopt);
  // Three calls but two steps: a missing address opens nothing, while an unknown one still opens
  // the viewer.
  ASSERT_EQ(steps.size(), 2u);
  const auto* images = steps[0].as<WBStep>()->images();
  EXPECT_THAT(images->urls, ElementsAre("https://cdn/a.png", "https://cdn/c.jpg"));
  // Zero-based among the images: c.jpg follows a.png, so its index is 1.
  EXPECT_EQ(images->index, 1);
  EXPECT_EQ(steps[1].as<WBStep>()->images()->index, 0);
  repository->clear();
}

TEST_F(ChatPageCommandsTest, MeetingCommandsBecomeSteps) {
  command("zeverovezadu://clickOnChooseDateCalendly?joinUrl=https%3A%2F%2Fcalendly.com%2Fx&signature=sig");
  // Sent right after the other command, and both take effect: different commands do not displace
  // each other as two links in a row do.
  command("zeverovezadu://clickOnJoinMeetingZoom?joinUrl=https%3A%2F%2Fzoom.us%2Fj%2F1");
  ui.advance(0.2);
  // One step for two commands: choosing a date goes through the navigation with its signature,
  // while joining a meeting opens the address directly.
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(sdkStep(0)->calendly()->url, "https://calendly.com/x");
  EXPECT_EQ(sdkStep(0)->calendly()->signature, "sig");
  EXPECT_THAT(ui.services->openedURLs(), ElementsAre("https://zoom.us/j/1"));
}

}  // namespace
}  // namespace wombat

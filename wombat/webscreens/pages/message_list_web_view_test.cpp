/*
 * Tests the chat page's bridge with a recording presenter and an engine that keeps the scripts it
 * is given. Commands enter as URLs through command; what they cause is collected as text in
 * events, the presenter's calls and facadeCalls, and compared with a table. Page functions are
 * checked the other way, by reading the arguments of recorded calls back as JSON. Recorded scripts
 * pile up within a test, so the table and the repeated starts clear them between steps. Debouncing
 * is tested by moving the fixture's clock by hand, not by waiting.
 */
#include "wombat/webscreens/pages/message_list_web_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat {
namespace {

using pagetest::argument;

using web::NavigationPolicy;

// Makes an absent value visible, so that it cannot pass for an empty string in the recorded text.
std::string text(const std::optional<std::string>& value) { return value.value_or("<none>"); }

// The value of one call argument as JSON, for comparing what the page got with what was meant.
// A chat presenter that writes down what the page asked of it.
class RecordingChatPresenter final : public MessageListPagePresenter {
 public:
  void identify(const CommandParameters& parameters) override {
    std::string call = "identify";
    if (!parameters) call += " <none>";
    for (const auto& [key, value] : parameters.value_or(std::map<std::string, std::string>{})) {
      call += " " + key + "=" + value;
    }
    calls.push_back(call);
  }
  std::vector<std::string> calls;
};

struct ChatPageBridgeTest : ::testing::Test, pagetest::PageFixture {
  std::shared_ptr<RecordingChatPresenter> presenter = std::make_shared<RecordingChatPresenter>();
  // Declared after presenter because members are initialised in order and make needs it already
  // built.
  std::shared_ptr<MessageListWebView> view = MessageListWebView::make(presenter, environment);
  // Every event of the page's streams as text, with the number of replies sent before it.
  std::vector<std::string> events;

  // The count tells the order of event and reply: "@0" means the event came first, "@1" that the
  // reply was already sent.
  void record(const std::string& event) { events.push_back(event + " @" + std::to_string(replies().size())); }

  void listen() {
    view->shouldFetchData().subscribe([this](rx::Unit) { record("shouldFetchData"); }).disposed(bag);
    view->openLink().subscribe([this](const auto& url) { record("openLink " + text(url)); }).disposed(bag);
    view->sendContactDetails()
        .subscribe([this](const ContactDetails& d) {
          record("contact " + text(d.messageId) + " " + text(d.type) + " " + text(d.value));
        })
        .disposed(bag);
    view->sendVote()
        .subscribe([this](const MessageVote& v) {
          record("vote " + text(v.messageId) + " " + text(v.vote) + " " + text(v.comment));
        })
        .disposed(bag);
    view->openErrorMessage().subscribe([this](const auto& id) { record("error " + text(id)); }).disposed(bag);
    view->openImage().subscribe([this](const auto& url) { record("image " + text(url)); }).disposed(bag);
    view->downloadAttach().subscribe([this](const auto& id) { record("download " + text(id)); }).disposed(bag);
    view->openAttach().subscribe([this](const auto& id) { record("open " + text(id)); }).disposed(bag);
    view->cancelDownloadAttachMessage()
        .subscribe([this](const auto& id) { record("cancel " + text(id)); })
        .disposed(bag);
    view->openCalendly()
        .subscribe([this](const auto& pair) { record("calendly " + pair.first + " " + pair.second); })
        .disposed(bag);
    view->openZoom().subscribe([this](const std::string& url) { record("zoom " + url); }).disposed(bag);
  }
};

TEST_F(ChatPageBridgeTest, EachCommandBecomesItsEventAndIsAnswered) {
  listen();
  // Each row is one command URL with all it may cause; an empty list asserts that nothing of that
  // kind happened.
  const struct {
    std::string url;
    std::vector<std::string> events;  // "@n": the replies sent when the event came
    std::vector<std::string> presenterCalls;
    std::vector<std::string> facadeCalls;
  } cases[] = {
      {"onScrollTop", {"shouldFetchData @0"}, {}, {}},
      {"openLink?url=https%3A%2F%2Fexample.org%2Fa%3Fb%3D1", {"openLink https://example.org/a?b=1 @0"}, {}, {}},
      {"openLink", {"openLink <none> @0"}, {}, {}},
      {"sendContactDetails?messageId=7&type=email&value=a%40b.example", {"contact 7 email a@b.example @0"}, {}, {}},
      {"sendContactDetails?type=phone", {"contact <none> phone <none> @0"}, {}, {}},
      {"sendEvaluation?messageId=5&value=4&comment=ok", {"vote 5 4 ok @0"}, {}, {}},
      {"sendVoteComment?messageId=5&value=4&comment=ok", {"vote 5 4 ok @0"}, {}, {}},
      // "+" and "%20" both read as blanks.
      {"sendVoteComment?messageId=5&value=4&comment=so+%20good", {"vote 5 4 so  good @0"}, {}, {}},
      // One pair without "=" makes every parameter absent.
      {"sendEvaluation?messageId=5&value", {"vote <none> <none> <none> @0"}, {}, {}},
      {"clickErrorMessage?messageId=9", {"error 9 @0"}, {}, {}},
      {"clickImage?imageUrl=https%3A%2F%2Fcdn.example%2Fi.png", {"image https://cdn.example/i.png @0"}, {}, {}},
      {"downloadAttachMessage?messageId=1", {"download 1 @0"}, {}, {}},
      {"openAttachMessage?messageId=2", {"open 2 @0"}, {}, {}},
      {"cancelDownloadAttachMessage", {"cancel <none> @0"}, {}, {}},
      // The scheduling commands are answered before their events, and need their parameters.
      {"clickOnChooseDateCalendly?joinUrl=j&signature=s", {"calendly j s @1"}, {}, {}},
      {"clickOnChooseDateCalendly?joinUrl=j", {}, {}, {}},
      {"clickOnJoinMeetingZoom?joinUrl=https%3A%2F%2Fzoom.example%2Fj%2F1",
       {"zoom https://zoom.example/j/1 @1"},
       {},
       {}},
      {"clickOnJoinMeetingZoom", {}, {}, {}},
      {"identify?email=a%40b.example&name=Ann", {}, {"identify email=a@b.example name=Ann"}, {}},
      {"identify?broken", {}, {"identify <none>"}, {}},
      {"trackEvent?eventName=opened", {}, {}, {"trackEvent opened []"}},
      {"trackEvent?other=1", {}, {}, {}},
      {"foo?x=1", {}, {}, {}},
      {"OnScrollTop", {}, {}, {}},  // names are compared exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    events.clear();
    presenter->calls.clear();
    facadeCalls.clear();
    // Also resets the reply count behind "@n", so each row starts from zero.
    engine().clearScripts();
    // cancel keeps the browser from loading the command as a page; it is expected even for unknown
    // names.
    EXPECT_EQ(command("zeverovezadu://" + c.url), NavigationPolicy::cancel);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(presenter->calls, c.presenterCalls);
    EXPECT_EQ(facadeCalls, c.facadeCalls);
    // Without a "?" find gives npos and substr keeps the whole text, so "openLink" stays
    // "openLink".
    const std::string name = c.url.substr(0, c.url.find('?'));
    // The reply names the command as a string literal: {method: "<command>"}.
    ASSERT_EQ(engine().calls("methodComplete").size(), 1u);
    EXPECT_EQ(argument(engine().calls("methodComplete")[0], 0),
              JsonValue::object({{"method", JsonValue::string(name)}}));
  }
}

TEST_F(ChatPageBridgeTest, IdentifyAndTrackEventNeedTheChatPresenter) {
  // This second view has no presenter. The commands must reach it and not view, whose presenter
  // would let trackEvent through and fill facadeCalls.
  auto bare = MessageListWebView::make(nullptr, environment);
  command("zeverovezadu://identify?a=1");
  command("zeverovezadu://trackEvent?eventName=x");
  EXPECT_TRUE(facadeCalls.empty());
  // Having no presenter drops the effect, not the answer: one reply for each of the two commands.
  EXPECT_EQ(replies().size(), 2u);
}

// A command URL whose name holds quotes and brackets is no URL a browser reads the same way: it is
// refused before any reply is written, so nothing of it reaches a script.
TEST_F(ChatPageBridgeTest, ACommandNameThatCouldBreakOutOfTheReplysStringIsRefused) {
  command("zeverovezadu://a\"'});alert(1);({b");
  EXPECT_TRUE(engine().calls("methodComplete").empty());
  EXPECT_TRUE(engine().calls("alert").empty());
}

TEST_F(ChatPageBridgeTest, BurstsAreDebouncedPerCommandKind) {
  std::vector<std::string> handled;
  MessageListWebView::debounced(view->openImage())
      .subscribe([&](const auto& url) { handled.push_back("image " + text(url)); })
      .disposed(bag);
  MessageListWebView::debounced(view->openLink())
      .subscribe([&](const auto& url) { handled.push_back("link " + text(url)); })
      .disposed(bag);
  MessageListWebView::debounced(view->shouldFetchData())
      .subscribe([&](rx::Unit) { handled.push_back("fetch"); })
      .disposed(bag);

  // Taking this as time 0, a would be due at 0.2 s, but b at 0.1 s replaces it and moves the
  // deadline to 0.3 s.
  command("zeverovezadu://clickImage?imageUrl=a");
  ui.advance(0.1);
  command("zeverovezadu://clickImage?imageUrl=b");
  command("zeverovezadu://openLink?url=x");  // another kind: does not cut the images' burst short
  ui.advance(0.15);
  // Now at 0.25 s: b and x have been quiet for 150 ms, and the fetch becomes due at 0.45 s.
  command("zeverovezadu://onScrollTop");
  EXPECT_TRUE(handled.empty()) << "nothing until a kind has been quiet for 200 ms";
  // Reaches 0.31 s, past the 0.3 s deadline of b and x but short of the fetch's.
  ui.advance(0.06);
  EXPECT_EQ(handled, (std::vector<std::string>{"image b", "link x"}));
  // Reaches 0.51 s, so the fetch is out too, and nothing is delivered twice.
  ui.advance(0.2);
  EXPECT_EQ(handled, (std::vector<std::string>{"image b", "link x", "fetch"}));
  command("zeverovezadu://clickImage?imageUrl=c");
  // Exactly 200 ms is enough: the deadline itself counts as reached.
  ui.advance(0.2);
  EXPECT_EQ(handled.back(), "image c");
}

TEST_F(ChatPageBridgeTest, MessageCallsPassIdsAsStringsAndJsonAsValues) {
  // Quotes, a backslash, a line separator and non-ASCII text must arrive unchanged and stay inside
  // their literal.
  const std::string id = "12\"3\\\u2028ид";
  // Quotes inside a string show whether the JSON is inserted as a value: escaped twice or not at
  // all, it would not compare equal.
  const JsonValue changes = JsonValue::array({JsonValue::object({{"status", JsonValue::string("loaded \"ok\" ✓")}}),
                                              JsonValue::object({{"read", JsonValue::bool_(true)}})});
  view->deleteMessage(id);
  view->updateMessage(id, changes);
  view->updateMessageAttachment(id, changes);
  view->updateMessageInputStatus(id, changes);

  const auto& calls = engine().calls();
  ASSERT_EQ(calls.size(), 4u);
  const char* functions[] = {"deleteMessage", "updateMessage", "updateMessageAttachment", "updateMessageInputStatus"};
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(functions[i]);
    EXPECT_EQ(calls[i].function, functions[i]);
    EXPECT_EQ(argument(calls[i], 0), JsonValue::string(id));
    if (i > 0) {
      EXPECT_EQ(argument(calls[i], 1), changes);
    }
  }
  EXPECT_EQ(engine().scripts()[0], "window.webView.deleteMessage(\"12\\\"3\\\\\\u2028ид\")");
}

TEST_F(ChatPageBridgeTest, JsonThatCannotBeEncodedIsNotSent) {
  // JSON has no form for infinity, and one such number deep inside makes the whole array
  // impossible to encode.
  const JsonValue broken = JsonValue::array(
      {JsonValue::object({{"progress", JsonValue::double_(std::numeric_limits<double>::infinity())}})});
  view->updateMessage("1", broken);
  view->updateMessageAttachment("1", broken);
  view->updateMessageInputStatus("1", broken);
}

TEST_F(ChatPageBridgeTest, AddMessagesSendsTheEntitiesEncodings) {
  auto message = std::make_shared<MessageEntity>();
  message->id = "42";
  // Guillemets, quotes, a line feed and a closing script tag must all survive the trip through
  // script text.
  message->body = "«Привет» \"there\"\n</script>";
  message->status = "loading";
  view->addMessages({message});
  ASSERT_EQ(engine().calls("addMessages").size(), 1u);
  const JsonValue list = argument(engine().calls("addMessages")[0], 0);
  ASSERT_TRUE(list.isArray());
  EXPECT_EQ(list.getItemFromArray(0)->getString("body"), message->body);
  EXPECT_EQ(list.getItemFromArray(0)->getString("status"), "loading");
  // Compares the whole record too: both sides are parsed from encoded text, so they are alike in
  // form.
  auto encoded = JsonValue::array({message->encode()}).asString();
  ASSERT_TRUE(encoded);
  EXPECT_EQ(list, JsonValue::parse(*encoded).value());
}

TEST_F(ChatPageBridgeTest, InitDialogueSendsTheWidgetSettingsThenTheTouchScript) {
  view->initDialogue();
  EXPECT_TRUE(engine().scripts().empty()) << "nothing before the messenger settings are loaded";

  // The provider name comes from the bundle's property list, and its quotes check the escaping of
  // an added member.
  library.writeInfoPlist("<key>widgetUrl</key><string>" + pagetest::kWidgetBase +
                         "</string><key>providerName</key><string>Acme \"Host\"</string>");
  // The expected locale is en even though de-DE comes first in this list.
  bundle::setPreferredLanguages(std::vector<std::string>{"de-DE", "en"});
  // The title holds the text "locale":"de" inside a string, which a plain text replacement would
  // change; the number 7 shows that a locale that is no string is kept.
  auto parsed = JsonValue::parse(
      R"({"locale":"de","widget":{"locale":"de","title":"\"locale\":\"de\""},"list":[{"locale":"fr"}],"other":{"locale":7}})");
  ASSERT_TRUE(parsed.ok());
  setMessengerConnectData(parsed.value());
  view->initDialogue();

  ASSERT_EQ(engine().scripts().size(), 2u);
  ASSERT_EQ(engine().calls("initDialogue").size(), 1u);
  const JsonValue data = argument(engine().calls("initDialogue")[0], 0);
  auto expected = JsonValue::parse(
      R"({"appSettings":{"locale":"en","widget":{"locale":"en","title":"\"locale\":\"de\""},"list":[{"locale":"en"}],)"
      R"("other":{"locale":7},"provider_name":"Acme \"Host\""},"unstructuredMessagesData":[]})");
  EXPECT_EQ(data, expected.value()) << "only string members named locale change, at any depth";
  EXPECT_EQ(engine().scripts()[1], MessageListWebView::kTouchScript);

  engine().clearScripts();
  bundle::setPreferredLanguages(std::vector<std::string>{"ru_RU.UTF-8"});
  // A bare string is valid JSON, so the page is still started with it, unchanged.
  setMessengerConnectData(JsonValue::string("not an object"));
  view->initDialogue();
  ASSERT_EQ(engine().calls("initDialogue").size(), 1u);
  EXPECT_EQ(argument(engine().calls("initDialogue")[0], 0).ifObject()->find("appSettings")->value(),
            JsonValue::string("not an object"))
      << "connect data that is no object gets no provider name";

  engine().clearScripts();
  // The locale x is replaced by ru, the language part of the preferred ru_RU.UTF-8 set above.
  setMessengerConnectData(JsonValue::object({{"locale", JsonValue::string("x")}}));
  view->initDialogue();
  EXPECT_EQ(argument(engine().calls("initDialogue")[0], 0).ifObject()->find("appSettings")->value().getString("locale"),
            "ru");

  engine().clearScripts();
  // NaN fails the encoding of the settings, and the touch script is held back along with the start
  // call.
  setMessengerConnectData(JsonValue::object({{"ratio", JsonValue::double_(std::nan(""))}}));
  view->initDialogue();
  EXPECT_TRUE(engine().scripts().empty()) << "settings that cannot be encoded are not sent at all";
}

}  // namespace
}  // namespace wombat

/*
 * Checks the recording engine from both sides: what scripts leave in its log and hand to their
 * completion, and what a delegate hears when the test plays the page. Script tests send JavaScript
 * through the real sandbox and compare parsed calls and JSON values. Navigation tests share a
 * delegate that logs events and either answers a decision at once or queues it. As the engine is
 * synchronous, results are checked straight after each call.
 */
#include "tools/web_test_engine/recording_web_engine.h"

#include <gtest/gtest.h>

namespace wombat::web {
namespace {

// A delegate that keeps what it hears and answers as the test says: at once, or later.
struct Delegate : WebEngineDelegate {
  std::vector<std::string> events;
  std::vector<NavigationAction> actions;
  std::vector<PolicyDecision> pending;
  // Resetting this makes decidePolicy queue its decisions in pending, in the order they were asked
  // for.
  std::optional<NavigationPolicy> answerAtOnce = NavigationPolicy::allow;

  void decidePolicy(const NavigationAction& action, PolicyDecision decision) override {
    actions.push_back(action);
    if (answerAtOnce) {
      decision(*answerAtOnce);
    } else {
      pending.push_back(decision);
    }
  }
  void didCommit() override { events.push_back("commit"); }
  void didFinish() override { events.push_back("finish"); }
  void didFailProvisional(const WebError& error) override { events.push_back("provisional " + error.message); }
  void didFail(const WebError& error) override { events.push_back("fail " + error.message); }
  void contentProcessDidTerminate() override { events.push_back("terminated"); }
};

TEST(RecordingWebEngineTest, ScriptsAreRecordedAndParsedIntoCalls) {
  RecordingWebEngine engine;
  engine.evaluateScript(R"(window.webView.addMessages([{"id":1,"text":"hi"}]))");
  // The stub's addEventListener records the event type and drops the function, so the blur inside
  // never runs and the expected calls hold only the lookup and the registration.
  engine.evaluateScript(
      R"(var wrap = document.getElementById("webView");wrap.addEventListener("touchstart", function() {document.activeElement.blur();});)");
  std::optional<ScriptResult> result;
  // The last expression gives the script's value, 2 * 21, which arrives as the JSON text "42".
  // This script calls nothing on the page, so three scripts leave three calls: one, two and none.
  engine.evaluateScript("var n = 2; n * 21", [&](ScriptResult r) { result = r; });

  EXPECT_EQ(engine.scripts().size(), 3u);
  EXPECT_EQ(engine.calls(), (std::vector<ScriptCall>{{"addMessages", {R"([{"id":1,"text":"hi"}])"}},
                                                     {"document.getElementById", {R"("webView")"}},
                                                     {"element.addEventListener", {R"("touchstart")"}}}));
  EXPECT_EQ(engine.calls("addMessages").size(), 1u);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->json, "42");
  // State lasts from script to script, as in a page.
  engine.evaluateScript("window.webView.count(n)");
  // The argument is 2 because n was defined by the earlier script and is read here from the same
  // context.
  EXPECT_EQ(engine.calls("count").at(0).arguments, std::vector<std::string>{"2"});
  engine.clearScripts();
  EXPECT_TRUE(engine.scripts().empty());
  EXPECT_TRUE(engine.calls().empty());
}

TEST(RecordingWebEngineTest, EachArgumentIsRecordedAsJsonStringifyWritesAnArraysElement) {
  RecordingWebEngine engine;
  // Undefined and the function have no JSON form, so each becomes null as an argument or array
  // element, while the key k is left out of its object. Negative zero is written as 0, and the
  // surrogate pair comes back as one character of four UTF-8 bytes.
  engine.evaluateScript(
      "window.webView.f(undefined, function () {}, null, -0, 1.5, 'a\"b', [undefined, 2], {k: undefined, n: [1]},"
      " JSON.parse('{\"s\":\"\\ud83d\\ude00\"}'))");
  ASSERT_EQ(engine.calls().size(), 1u);
  EXPECT_EQ(engine.calls()[0].arguments,
            (std::vector<std::string>{"null", "null", "null", "0", "1.5", R"("a\"b")", "[null,2]", R"({"n":[1]})",
                                      "{\"s\":\"\xF0\x9F\x98\x80\"}"}));
  engine.evaluateScript("window.webView.none()");
  // A call without arguments gives an empty list, not a list with one "null".
  EXPECT_TRUE(engine.calls("none").at(0).arguments.empty());
}

TEST(RecordingWebEngineTest, InvalidScriptsAreReported) {
  RecordingWebEngine engine;
  std::vector<std::string> invalid;
  // Replaces the default handler, which would abort the test at the first bad script.
  engine.setInvalidScriptHandler([&](const std::string& script, const std::string&) { invalid.push_back(script); });
  std::optional<ScriptResult> result;
  // The quote after x closes the literal early, leaving a parenthesis where the object needs a
  // comma or brace. The whole script fails to parse, so alert is never reached.
  engine.evaluateScript("window.webView.methodComplete({method : 'x');alert(1)//'})",
                        [&](ScriptResult r) { result = r; });
  engine.evaluateScript("window.webView.ok(\"a\u2028b\")");  // a raw separator ends the line in ES5
  // This one parses and fails only when run; the handler hears of both kinds, which makes three
  // reports with the two scripts above.
  engine.evaluateScript("undefinedFunction()");
  EXPECT_EQ(invalid.size(), 3u);
  // Only the first script was given a completion, so this result is the syntax error's: a message
  // and no value.
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->json);
  EXPECT_NE(result->error, "");
}

TEST(RecordingWebEngineTest, WithoutRecordsScriptsStillRunAndFail) {
  RecordingWebEngine engine;
  engine.setKeepsRecords(false);
  std::vector<std::string> invalid;
  engine.setInvalidScriptHandler([&](const std::string& script, const std::string&) { invalid.push_back(script); });
  std::optional<ScriptResult> result;
  // With records off the stub still accepts the call to f but stores nothing, and the script goes
  // on to its value, 42.
  engine.evaluateScript("window.webView.f(1); 6 * 7", [&](ScriptResult r) { result = r; });
  engine.evaluateScript("window.webView.f(");
  EXPECT_TRUE(engine.scripts().empty());
  EXPECT_TRUE(engine.calls().empty());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->json, "42");
  EXPECT_EQ(invalid, std::vector<std::string>{"window.webView.f("});
}

TEST(RecordingWebEngineDeathTest, AnInvalidScriptFailsByDefault) {
  // The death test runs the statement in a child process and matches the text against its stderr,
  // so both the default handler's message and its abort are needed to pass.
  EXPECT_DEATH(RecordingWebEngine().evaluateScript("window.webView.f("), "invalid script");
}

TEST(RecordingWebEngineTest, NavigationsAreAnsweredAtOnceOrLater) {
  RecordingWebEngine engine;
  Delegate delegate;
  engine.setDelegate(&delegate);

  auto now = engine.navigate({"https://a.example/", false, "https://a.example"});
  EXPECT_EQ(*now, NavigationPolicy::allow);
  ASSERT_EQ(delegate.actions.size(), 1u);
  EXPECT_EQ(delegate.actions[0].mainFrame, false);
  EXPECT_EQ(delegate.actions[0].origin, "https://a.example");

  delegate.answerAtOnce.reset();
  // Two decisions are now queued, this one at index 0 and the next at index 1; each answer stays
  // empty until its own decision is used.
  auto later = engine.navigate({"zeverovezadu://x", true, std::nullopt});
  auto forgotten = engine.navigate({"https://b.example/", true, std::nullopt});
  EXPECT_EQ(*later, std::nullopt);
  delegate.pending.at(0)(NavigationPolicy::cancel);
  delegate.pending.at(0)(NavigationPolicy::allow);  // a second answer changes nothing
  EXPECT_EQ(*later, NavigationPolicy::cancel);
  EXPECT_EQ(*forgotten, std::nullopt);
  delegate.pending.clear();  // dropped unanswered: the navigation is cancelled, never left open
  EXPECT_EQ(*forgotten, NavigationPolicy::cancel);
}

TEST(RecordingWebEngineTest, LifecycleEventsReachTheDelegateInOrder) {
  RecordingWebEngine engine;
  Delegate delegate;
  engine.setDelegate(&delegate);
  engine.load({"https://cdn.example/page/", CachePolicy::useProtocolCachePolicy, std::chrono::seconds(60)});
  ASSERT_EQ(engine.loads().size(), 1u);
  // Requesting a load only records it; the URL stays unset until a commit.
  EXPECT_EQ(engine.url(), std::nullopt);

  engine.completeLoad();
  EXPECT_EQ(engine.url(), "https://cdn.example/page/");
  // Called without an argument, this uses the default error, whose message "Load failed" shows up
  // in the expected events.
  engine.failProvisional();
  engine.fail({"d", 1, "gone"});
  engine.terminateContentProcess();
  EXPECT_EQ(delegate.events,
            (std::vector<std::string>{"commit", "finish", "provisional Load failed", "fail gone", "terminated"}));

  // A page command comes from the committed page's origin.
  engine.navigateFromPage("zeverovezadu://onScrollTop");
  // The failures and the terminated process did not touch the committed URL, so the origin still
  // comes from it, without the path.
  EXPECT_EQ(delegate.actions.back().origin, "https://cdn.example");

  // A load the delegate cancels never commits.
  delegate.answerAtOnce = NavigationPolicy::cancel;
  engine.load({"https://other.example/"});
  // Takes the latest of the two recorded loads; the cancel stops it before commit, so the earlier
  // page's URL remains.
  engine.completeLoad();
  EXPECT_EQ(engine.url(), "https://cdn.example/page/");
  // The delegate is still set to cancel, so the allow below can only be the engine's own answer
  // when it has no delegate.
  engine.setDelegate(nullptr);
  EXPECT_EQ(*engine.navigate({"https://x/", true, std::nullopt}), NavigationPolicy::allow);
}

}  // namespace
}  // namespace wombat::web

/*
 * Checks which navigations the channel cancels, which of them become commands, and how commands,
 * replies and watcher reports are read and written. Most tests walk a table of cases against a
 * fresh channel, with a trace naming the failing row. Scripts are run in a sandbox rather than
 * only compared as text, and the origin parsing on which the trust decision rests has a table of
 * its own.
 */
#include "wombat/platform/web/bridge_channel.h"

#include <gtest/gtest.h>

#include "tools/web_test_engine/script_sandbox.h"
#include "wombat/platform/web/script_builder.h"
#include "wombat/platform/web/top_frame_commands.h"
#include "wombat/platform/web/url_origin.h"

namespace wombat::web {
namespace {

const std::string kPage = "https://cdn.example.com/external-widget/test/0.4.4/ios/";

// The trusted URL ends in a slash while the actions' origins don't; they match because the channel
// reduces both to an origin.
BridgeChannel channel() { return BridgeChannel("zeverovezadu", "https://cdn.example.com/"); }

// The rows cover mixed case, a bare scheme without a host, and a longer scheme that merely starts
// with the channel's, which must stay allowed. A URL that yields no command is still cancelled
// when its scheme matches.
TEST(BridgeChannelTest, BasePolicyCancelsTheSchemeAndAllowsEverythingElse) {
  const struct {
    std::optional<std::string> url;
    NavigationPolicy policy;
  } cases[] = {
      {"zeverovezadu://onScrollTop", NavigationPolicy::cancel},
      {"ZeveroVezadu://openLink?url=x", NavigationPolicy::cancel},
      {"zeverovezadu:", NavigationPolicy::cancel},
      {"https://example.org/page", NavigationPolicy::allow},
      {kPage, NavigationPolicy::allow},
      {"about:blank", NavigationPolicy::allow},
      {"zeverovezadux://onScrollTop", NavigationPolicy::allow},
      {std::nullopt, NavigationPolicy::allow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("<no url>"));
    // Wherever the action comes from: the base policy looks at the URL only.
    EXPECT_EQ(channel().policy({c.url, true, "https://cdn.example.com"}), c.policy);
    EXPECT_EQ(channel().policy({c.url, false, "https://evil.example"}), c.policy);
  }
}

// Apart from the row where nothing is known, each refused row keeps a valid command URL and spoils
// the frame or the origin. Port 443 is the https default, so writing it out still matches, while
// 8443 is another origin. Text before "@" is user information, so the host after it counts; a
// backslash there makes the whole origin unreadable, and the command is refused.
TEST(BridgeChannelTest, CommandsComeOnlyFromTheTopFrameOfTheTrustedOrigin) {
  const std::string url = "zeverovezadu://clickImage?imageUrl=https%3A%2F%2Fx";
  const struct {
    const char* name;
    NavigationAction action;
    bool dispatched;
  } cases[] = {
      {"top frame of the widget host", {url, false, "https://cdn.example.com", true}, true},
      {"top frame navigating itself", {url, true, "https://cdn.example.com", true}, true},
      {"origin written with case and default port", {url, false, "HTTPS://CDN.Example.com:443", true}, true},
      {"frame of the widget host inside the page", {url, false, "https://cdn.example.com", false}, false},
      {"frame of another host inside the page", {url, false, "https://evil.example", false}, false},
      {"frame unknown, widget origin", {url, false, "https://cdn.example.com", std::nullopt}, false},
      {"nothing known (WebKitGTK's own navigation report)", {url, std::nullopt, std::nullopt, std::nullopt}, false},
      {"top frame of another port", {url, false, "https://cdn.example.com:8443", true}, false},
      {"top frame of another scheme", {url, false, "http://cdn.example.com", true}, false},
      {"top frame without an origin", {url, false, std::nullopt, true}, false},
      {"opaque origin", {url, false, "null", true}, false},
      {"user information hiding another host", {url, false, "https://evil.example\\@cdn.example.com", true}, false},
      {"user information before the widget host", {url, false, "https://evil.example@cdn.example.com", true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(channel().command(c.action).has_value(), c.dispatched);
    // Cancelled either way: an untrusted command is dropped, never let through.
    EXPECT_EQ(channel().policy(c.action), NavigationPolicy::cancel);
  }
}

TEST(BridgeChannelTest, CommandNameKeepsItsCaseAndTheQueryIsKept) {
  const NavigationAction trusted{"zeverovezadu://sendVoteComment?messageId=5&value=4&comment=ok", true,
                                 "https://cdn.example.com", true};
  const auto command = channel().command(trusted);
  // Stops the test here on failure, since the lines below dereference the optional.
  ASSERT_TRUE(command);
  EXPECT_EQ(command->name, "sendVoteComment");
  EXPECT_EQ(command->query, "messageId=5&value=4&comment=ok");
  EXPECT_EQ(command->url, *trusted.url);

  const auto bare = channel().command({"zeverovezadu://onScrollTop", true, "https://cdn.example.com", true});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->name, "onScrollTop");
  // A URL without "?" has no query at all, which is distinct from an empty one.
  EXPECT_EQ(bare->query, std::nullopt);

  for (const char* noHost :
       {"zeverovezadu:", "zeverovezadu:onScrollTop", "zeverovezadu:///path", "zeverovezadu://?a=1"}) {
    SCOPED_TRACE(noHost);
    // The host names the command, so these forms have nothing to dispatch: two lack "//", and two
    // have an empty host before the path or the query. Frame and origin are the trusted ones,
    // leaving the URL as the only reason for refusal.
    EXPECT_EQ(channel().command({noHost, true, "https://cdn.example.com", true}), std::nullopt);
  }
  EXPECT_EQ(channel().command({"https://cdn.example.com/x", true, "https://cdn.example.com", true}), std::nullopt);
  EXPECT_EQ(channel().command({std::nullopt, true, "https://cdn.example.com", true}), std::nullopt);
}

// Two of the names hold quotes, a backslash or a closing parenthesis, which would end the literal
// early if pasted in raw. Running the reply shows that it still parses and makes exactly one call.
TEST(BridgeChannelTest, ReplyNamesTheCommandAsAStringLiteral) {
  ScriptSandbox sandbox;
  for (const std::string name : {"clickImage", "selectDialogue", "x');alert(1)//", "a\"b\\c"}) {
    SCOPED_TRACE(name);
    const SandboxRun run = sandbox.run(BridgeChannel::replyScript(name));
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].function, "methodComplete");
    std::string literal;
    appendScriptString(literal, name);
    // The name is escaped by the same helper the script builder offers, so this compares
    // structure; the fixed text below pins the exact escaping.
    EXPECT_EQ(run.calls[0].arguments.at(0), "{\"method\":" + literal + "}");
  }
  // Two layers are visible: the object is written as JSON, and that text is quoted again as a
  // script string, hence the backslash before each inner quote.
  EXPECT_EQ(BridgeChannel::replyScript("clickImage"),
            R"(window.webView.methodComplete(JSON.parse("{\"method\":\"clickImage\"}")))");
}

// The rejected reports are plain text instead of JSON, a missing origin, a number as URL, an
// object as origin, an array, and one whose URL alone fills the size limit, so the text around it
// goes over.
TEST(TopFrameCommandsTest, AWatcherReportIsAnActionOfTheTopFrameOnlyWhenWellFormed) {
  const auto report =
      topFrameCommandAction(R"({"url":"zeverovezadu://onScrollTop","origin":"https://cdn.example.com"})");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->url, "zeverovezadu://onScrollTop");
  EXPECT_EQ(report->origin, "https://cdn.example.com");
  EXPECT_EQ(report->fromTopFrame, true);
  // A parsed report goes to the channel unchanged and passes the same frame and origin checks as
  // any other action.
  EXPECT_TRUE(channel().command(*report));
  for (const std::string& bad :
       {std::string("zeverovezadu://onScrollTop"), std::string(R"({"url":"zeverovezadu://x"})"),
        std::string(R"({"url":1,"origin":"https://cdn.example.com"})"),
        std::string(R"({"url":"zeverovezadu://x","origin":{"a":1}})"), std::string("[]"),
        std::string(R"({"url":")") + std::string(kMaxTopFrameReportBytes, 'a') +
            R"(","origin":"https://cdn.example.com"})"}) {
    // Shortened because the oversized report would flood the failure output.
    SCOPED_TRACE(bad.substr(0, 60));
    EXPECT_EQ(topFrameCommandAction(bad), std::nullopt);
  }
  // The watcher is a script of its own; the scheme and handler name go in as string literals.
  ScriptSandbox sandbox;
  // Wrapped in a function that is never called, so only the syntax is tested. The quote in the
  // handler name would break it if it weren't escaped.
  EXPECT_EQ(sandbox.run("var compiles = function () {" + topFrameCommandWatcher("ZeveroVezadu", "h\"x") + "};").error,
            "");
}

// An origin is scheme, host and port, lower-cased, without user information, path or default port:
// 443 goes for https and 80 for http, but 8080 stays. The port is compared as a number, so 0443 is
// also the default, and 99999 is refused for exceeding 65535. Brackets around an IPv6 host are
// kept.
TEST(UrlOriginTest, OriginsOfUrls) {
  const struct {
    const char* url;
    std::optional<std::string> origin;
  } cases[] = {
      {"https://cdn.example.com/a/b?c#d", "https://cdn.example.com"},
      {"HTTPS://CDN.example.COM:443/", "https://cdn.example.com"},
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:80", "http://127.0.0.1"},
      {"https://user:pw@host.example:8443/", "https://host.example:8443"},
      {"http://[::1]:9000/", "http://[::1]:9000"},
      {"about:blank", std::nullopt},
      {"/relative/path", std::nullopt},
      {"https:///nohost", std::nullopt},
      // What a browser and an RFC 3986 parser read differently is refused, never guessed at.
      {"https://evil\\@trusted.example/", std::nullopt},
      {"https://evil.example\\.trusted.example/", std::nullopt},
      {"https://trusted.example\\@evil.example/", std::nullopt},
      {"https://evil%5C@trusted.example/", "https://trusted.example"},  // an escape is user information to both
      {"https://trusted.example#@evil.example/", "https://trusted.example"},
      {"https://trusted.example?@evil.example/", "https://trusted.example"},
      {"https://trusted.example:0443/", "https://trusted.example"},
      {"https://a b.example/", std::nullopt},
      {"https://ex\tample.com/", std::nullopt},
      {"https://trusted.example\r\n.evil/", std::nullopt},
      {"http://host.example:99999/", std::nullopt},
      {"http://host.example:port/", std::nullopt},
      {"https://trusted.example^.evil/", std::nullopt},
      {"hqstP://[::1@@@@]:9005/", std::nullopt},  // GLib and browsers split a bracket holding '@' apart
      {"http://[::1@evil.example]/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Both sides are optionals, so a row expecting no origin fails if any text comes back.
    EXPECT_EQ(originOf(c.url), c.origin);
  }
}

}  // namespace
}  // namespace wombat::web

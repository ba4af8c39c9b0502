#include "wombat/platform/web/bridge_channel.h"

#include <gtest/gtest.h>

#include "wombat/platform/web/script_builder.h"
#include "wombat/platform/web/script_sandbox.h"
#include "wombat/platform/web/url_origin.h"

namespace wombat::web {
namespace {

const std::string kPage = "https://cdn.example.com/external-widget/test/0.4.4/ios/";

BridgeChannel channel() { return BridgeChannel("zeverovezadu", "https://cdn.example.com/"); }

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

TEST(BridgeChannelTest, CommandsComeOnlyFromTheTrustedOriginInAnyFrame) {
  const std::string url = "zeverovezadu://clickImage?imageUrl=https%3A%2F%2Fx";
  const struct {
    const char* name;
    NavigationAction action;
    std::optional<std::string> committed;
    bool dispatched;
  } cases[] = {
      {"main frame of the widget host", {url, true, "https://cdn.example.com"}, kPage, true},
      {"iframe of the widget host", {url, false, "https://cdn.example.com"}, "https://evil.example/", true},
      {"origin written with case and default port", {url, true, "HTTPS://CDN.Example.com:443"}, std::nullopt, true},
      {"iframe of another host", {url, false, "https://evil.example"}, kPage, false},
      {"other port", {url, true, "https://cdn.example.com:8443"}, kPage, false},
      {"other scheme", {url, true, "http://cdn.example.com"}, kPage, false},
      {"unknown frame origin, widget page committed", {url, std::nullopt, std::nullopt}, kPage, true},
      {"unknown frame origin, other page committed", {url, std::nullopt, std::nullopt}, "https://example.org/", false},
      {"unknown frame origin, nothing committed", {url, std::nullopt, std::nullopt}, std::nullopt, false},
      {"opaque origin", {url, true, "null"}, kPage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(channel().command(c.action, c.committed).has_value(), c.dispatched);
    // Cancelled either way: an untrusted command is dropped, never let through.
    EXPECT_EQ(channel().policy(c.action), NavigationPolicy::cancel);
  }
}

TEST(BridgeChannelTest, CommandNameKeepsItsCaseAndTheQueryIsKept) {
  const NavigationAction trusted{"zeverovezadu://sendVoteComment?messageId=5&value=4&comment=ok", true,
                                 "https://cdn.example.com"};
  const auto command = channel().command(trusted, std::nullopt);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->name, "sendVoteComment");
  EXPECT_EQ(command->query, "messageId=5&value=4&comment=ok");
  EXPECT_EQ(command->url, *trusted.url);

  const auto bare = channel().command({"zeverovezadu://onScrollTop", true, "https://cdn.example.com"}, std::nullopt);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->name, "onScrollTop");
  EXPECT_EQ(bare->query, std::nullopt);

  for (const char* noHost : {"zeverovezadu:", "zeverovezadu:onScrollTop", "zeverovezadu:///path", "zeverovezadu://?a=1"}) {
    SCOPED_TRACE(noHost);
    EXPECT_EQ(channel().command({noHost, true, "https://cdn.example.com"}, std::nullopt), std::nullopt);
  }
  EXPECT_EQ(channel().command({"https://cdn.example.com/x", true, "https://cdn.example.com"}, std::nullopt),
            std::nullopt);
  EXPECT_EQ(channel().command({std::nullopt, true, "https://cdn.example.com"}, std::nullopt), std::nullopt);
}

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
    EXPECT_EQ(run.calls[0].arguments.at(0), "{\"method\":" + literal + "}");
  }
  EXPECT_EQ(BridgeChannel::replyScript("clickImage"), R"(window.webView.methodComplete({"method":"clickImage"}))");
}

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(originOf(c.url), c.origin);
  }
}

}  // namespace
}  // namespace wombat::web

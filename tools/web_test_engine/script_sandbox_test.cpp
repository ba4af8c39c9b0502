#include "tools/web_test_engine/script_sandbox.h"

#include <gtest/gtest.h>

namespace wombat::web {
namespace {

// Scripts reach the engine as UTF-16 and the recorded calls come back as UTF-8: every text
// must survive both ways, including text the engine's own conversions would drop.
TEST(ScriptSandboxTest, TextSurvivesTheEngineBothWays) {
  const struct {
    const char* name;
    std::string script;
    std::string function;
    std::string argument;
  } cases[] = {
      {"characters beyond U+FFFF", "window.webView.f('\xF0\x9F\x98\x80 \\uD83D\\uDC4B')", "f",
       "\"\xF0\x9F\x98\x80 \xF0\x9F\x91\x8B\""},
      {"a byte that is not UTF-8 becomes U+FFFD, the rest still runs",
       "window.webView.f('a\xFF"
       "b')",
       "f",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"a NUL inside a literal", std::string("window.webView.f('a\0b')", 23), "f", R"("a\u0000b")"},
      {"a lone surrogate in a name becomes U+FFFD", "window.webView['x\\uD800'](1)", "x\xEF\xBF\xBD", "1"},
      {"a value without a JSON form is null", "window.webView.f(undefined)", "f", "null"},
  };
  ScriptSandbox sandbox;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SandboxRun run = sandbox.run(c.script);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].function, c.function);
    EXPECT_EQ(run.calls[0].arguments, std::vector<std::string>{c.argument});
  }
}

TEST(ScriptSandboxTest, ValuesErrorsAndPageStateAcrossRuns) {
  ScriptSandbox sandbox;
  EXPECT_EQ(sandbox.run("var total = 40; total + 2").valueJson, "42");
  EXPECT_EQ(sandbox.run("total").valueJson, "40") << "page state lasts from one script to the next";
  EXPECT_EQ(sandbox.run("({a: [1, 'x']})").valueJson, R"({"a":[1,"x"]})");
  EXPECT_EQ(sandbox.run("undefined").valueJson, std::nullopt);
  EXPECT_EQ(sandbox.run("(function () {})").valueJson, std::nullopt);

  for (const char* failing : {"window.webView.f(", "undefinedName.call()", "throw new Error('')"}) {
    SCOPED_TRACE(failing);
    const SandboxRun run = sandbox.run(failing);
    EXPECT_NE(run.error, "");
    EXPECT_EQ(run.valueJson, std::nullopt);
  }
  // A call made before the error is still recorded; the next run starts with no calls.
  EXPECT_EQ(sandbox.run("window.webView.first(); missing();").calls.size(), 1u);
  EXPECT_TRUE(sandbox.run("1").calls.empty());
}

}  // namespace
}  // namespace wombat::web

#include "wombat/platform/web/script_builder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/web_test_engine/script_sandbox.h"

namespace wombat::web {
namespace {

// The engine's JSON.stringify writes U+2028 and U+2029 as they are, where the builder escapes them.
std::string withRawSeparators(std::string json) {
  for (const auto& [escape, raw] : {std::pair{"\\u2028", "\u2028"}, std::pair{"\\u2029", "\u2029"}}) {
    for (auto at = json.find(escape); at != std::string::npos; at = json.find(escape, at)) json.replace(at, 6, raw);
  }
  return json;
}

// Every text must reach the page as the same text: build a call with it, run the script in
// the interpreter and compare what the page function received.
TEST(ScriptBuilderTest, StringArgumentsReachThePageUnchanged) {
  const struct {
    const char* name;
    std::string text;
    std::string literal;  // how the builder writes it
  } cases[] = {
      {"plain", "hello", R"("hello")"},
      {"double quote", R"(say "hi")", R"("say \"hi\"")"},
      {"single quote and injection", "x');alert(1)//", R"("x');alert(1)//")"},
      {"double-quote injection", R"(x");alert(1)//)", R"("x\");alert(1)//")"},
      {"backslash", R"(a\b\)", R"("a\\b\\")"},
      {"newline and return", "a\nb\r", R"("a\nb\r")"},
      {"tab and other controls", std::string("t\tz\x01\x1F", 5), R"("t\tz\u0001\u001f")"},
      {"line separator", "a\u2028b", R"("a\u2028b")"},
      {"paragraph separator", "a\u2029b", R"("a\u2029b")"},
      {"non-ASCII kept", "Привет 👋", "\"Привет 👋\""},
      {"script end tag", "</script><script>alert(1)</script>", R"("</script><script>alert(1)</script>")"},
      {"empty", "", R"("")"},
  };
  ScriptSandbox sandbox;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto script = buildScript("window.webView.deleteMessage", {ScriptArgument::string(c.text)});
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, "window.webView.deleteMessage(" + c.literal + ")");
    const SandboxRun run = sandbox.run(*script);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].function, "deleteMessage");
    // The interpreter writes the received text back as JSON: the same literal comes out.
    EXPECT_EQ(run.calls[0].arguments.at(0), withRawSeparators(c.literal));
  }
}

TEST(ScriptBuilderTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  std::string out;
  appendScriptString(out, std::string("a\xFF"
                                      "b\xED\xA0\x80"
                                      "c",
                                      7));
  EXPECT_EQ(out,
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
            "c\"");
}

TEST(ScriptBuilderTest, JsonArgumentsPassAsValuesAndInvalidJsonIsNotSent) {
  ScriptSandbox sandbox;
  const auto script =
      buildScript("window.webView.updateMessage",
                  {ScriptArgument::string("7"), ScriptArgument::json(R"([{"text":"a\u2028b","n":1}])")});
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, R"(window.webView.updateMessage("7",JSON.parse("[{\"text\":\"a\\u2028b\",\"n\":1}]")))");
  const SandboxRun run = sandbox.run(*script);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.calls.at(0).arguments, (std::vector<std::string>{R"("7")", "[{\"text\":\"a\u2028b\",\"n\":1}]"}));

  // A raw separator inside a JSON string is legal JSON but ends a line in older engines.
  EXPECT_EQ(buildScript("f", {ScriptArgument::json("[\"a\u2028b\u2029\"]")}),
            R"(f(JSON.parse("[\"a\u2028b\u2029\"]")))");

  for (const char* invalid : {"", "1);alert(1)//", "{\"a\":1", "{'a':1}", "[1,]", "\"\xFF\""}) {
    SCOPED_TRACE(invalid);
    EXPECT_EQ(buildScript("f", {ScriptArgument::json(invalid)}), std::nullopt);
  }
}

// A value the library's writer writes goes in without a second check, with the same escapes as
// JSON text; one the writer cannot write is not sent.
TEST(ScriptBuilderTest, WrittenValuesPassLikeJsonTextAndUnwritableOnesAreNotSent) {
  const JsonValue value = JsonValue::array({JsonValue::objectWith("text", JsonValue::string("a\u2028b</p>")),
                                            JsonValue::objectWith("n", JsonValue::int_(1))});
  const auto script = buildScript("window.webView.addMessages", {ScriptArgument::value(value)});
  ASSERT_TRUE(script);
  ScriptSandbox sandbox;
  const SandboxRun run = sandbox.run(*script);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.calls.at(0).arguments, (std::vector<std::string>{"[{\"text\":\"a\u2028b</p>\"},{\"n\":1}]"}));

  const JsonValue unwritable = JsonValue::objectWith("n", JsonValue::double_(std::nan("")));
  EXPECT_EQ(buildScript("f", {ScriptArgument::value(unwritable)}), std::nullopt);
  EXPECT_EQ(buildScript("f", {ScriptArgument::object({{"bad", ScriptArgument::value(unwritable)}})}), std::nullopt);
}

TEST(ScriptBuilderTest, ObjectsNumbersAndTruthValues) {
  EXPECT_EQ(buildScript("window.webView.showBackContentLoader"), "window.webView.showBackContentLoader()");
  const auto script =
      buildScript("window.webView.initCalendlyWidget",
                  {ScriptArgument::object({{"url", ScriptArgument::string("https://c.example/x?a=1&b=\"2\"")},
                                           {"signature", ScriptArgument::string("s'g")},
                                           {"count", ScriptArgument::number(-3)},
                                           {"on", ScriptArgument::boolean(true)},
                                           {"body", ScriptArgument::json(R"({"k":[1,2]})")}})});
  ASSERT_TRUE(script);
  ScriptSandbox sandbox;
  const SandboxRun run = sandbox.run(*script);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.calls.at(0).arguments.at(0),
            R"({"url":"https://c.example/x?a=1&b=\"2\"","signature":"s'g","count":-3,"on":true,"body":{"k":[1,2]}})");
  EXPECT_EQ(buildScript("f", {ScriptArgument::object({{"bad", ScriptArgument::json("{")}})}), std::nullopt);
}

// A member named "__proto__" must stay a member: as an object literal it would replace the
// prototype, and the page would read members the service never sent (`isAdmin` below).
TEST(ScriptBuilderTest, StructuredValuesCreateOwnPropertiesOnly) {
  ScriptSandbox sandbox;
  ASSERT_EQ(sandbox
                .run("var inspect = function (v) {"
                     "  var inner = v.inner || {};"
                     "  window.webView.seen(Object.getPrototypeOf(v) === Object.prototype, v.isAdmin === undefined,"
                     "    Object.prototype.hasOwnProperty.call(v, '__proto__'), inner.isAdmin === undefined);"
                     "};")
                .error,
            "");
  const std::string hostile = R"({"__proto__":{"isAdmin":true},"inner":{"__proto__":{"isAdmin":true}},"n":1})";
  const std::vector<ScriptArgument> arguments[] = {
      {ScriptArgument::json(hostile)},
      {ScriptArgument::object({{"__proto__", ScriptArgument::json(R"({"isAdmin":true})")},
                               {"inner", ScriptArgument::json(R"({"__proto__":{"isAdmin":true}})")}})},
  };
  for (const auto& argument : arguments) {
    const auto script = buildScript("inspect", argument);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->rfind("inspect(JSON.parse(\"", 0), 0u) << *script;
    const SandboxRun run = sandbox.run(*script);
    ASSERT_EQ(run.error, "") << *script;
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].arguments, (std::vector<std::string>{"true", "true", "true", "true"})) << *script;
  }
}

}  // namespace
}  // namespace wombat::web

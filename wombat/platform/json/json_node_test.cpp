/*
 * Checks that a node read in place from parsed text is classed like one viewing a built
 * `JsonValue`, and that a second parse started while a node is being decoded leaves the first
 * document readable.
 */
#include "wombat/platform/json/json_node.h"

#include <gtest/gtest.h>

#include "wombat/platform/json/json_coding.h"

namespace wombat {
namespace {

// A record whose decoding parses another text (as a frame with JSON inside a string would).
struct Wrapper {
  JsonValue inner;
  std::string after;
  static Decoded<Wrapper> decode(const JsonNode& node) {
    Wrapper w;
    ObjectReader r(node);
    std::string text;
    r.required("text", text);
    if (r.ok()) {
      // This second parse runs while `node` still views the outer text, so the later read of
      // `after` shows whether the outer document survived it.
      auto parsed = JsonValue::parse(text);
      if (!parsed.ok()) r.fail(parsed.error(), "text");
      if (parsed.ok()) w.inner = *parsed;
    }
    r.required("after", w.after);
    return r.finish(std::move(w));
  }
};

TEST(JsonNode, ParsingInsideADecodeLeavesTheOuterDocumentIntact) {
  auto w = decodeJsonText<Wrapper>(R"({"text":"{\"a\":[1,2,3],\"b\":\"x\"}","after":"still here"})");
  ASSERT_TRUE(w.ok()) << w.error().describe();
  EXPECT_EQ(w->inner.asString(), R"({"a":[1,2,3],"b":"x"})");
  EXPECT_EQ(w->after, "still here");
}

TEST(JsonNode, KindsOfParsedNumbers) {
  struct Case {
    const char* json;
    JsonNode::Kind kind;
  };
  const Case cases[] = {
      {"1", JsonNode::Kind::integer},     {"1.0", JsonNode::Kind::integer},
      {"1.5", JsonNode::Kind::double_},   {"9223372036854775808", JsonNode::Kind::double_},
      {"1e300", JsonNode::Kind::double_}, {"-9223372036854775809", JsonNode::Kind::double_},
      {"\"1\"", JsonNode::Kind::string},  {"null", JsonNode::Kind::null},
  };
  for (const auto& c : cases) {
    DecodeError error;
    // Starts at a kind that no case expects, so a callback that never ran would fail the
    // comparison below.
    JsonNode::Kind kind = JsonNode::Kind::model;
    ASSERT_TRUE(JsonNode::parse(
        c.json, [&](const JsonNode& root) { kind = root.kind(); }, error))
        << c.json;
    EXPECT_EQ(kind, c.kind) << c.json;
    // Views a built tree of the same text: 1.0, for example, must be an integer by both routes.
    EXPECT_EQ(JsonNode(*JsonValue::parse(c.json)).kind(), c.kind) << c.json;
  }
}

}  // namespace
}  // namespace wombat

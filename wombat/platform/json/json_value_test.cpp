/*
 * Follows the value type from text to tree and back: what each JSON form parses to, which input is
 * refused, and which values encode and how. Further tests cover element access, member changes and
 * the sharing of storage between copies. Values come from one parsing helper or from the static
 * factories, and the tests share no state, so they can run in any order.
 */
#include "wombat/platform/json/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wombat/platform/json/json_writer.h"
#include "wombat/platform/json/model.h"

namespace wombat {
namespace {

// Records a failure without ending the test and then hands back `empty`, so a caller that
// dereferences `ifObject()` on the result still needs its text to parse.
JsonValue parseOk(std::string_view text) {
  auto parsed = JsonValue::parse(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error().describe());
  return parsed.ok() ? *parsed : JsonValue();
}

struct KindCase {
  const char* json;
  JsonValue::Kind kind;
};

// The kind follows the number's value, not its spelling: 4.2e1 is 42 and so `int`, and -0.0 counts
// as whole too. The signed 64-bit limits fall on the `int` side, and one step past either gives a
// `double`.
TEST(JsonValueParse, ReadsEachAlternative) {
  using K = JsonValue::Kind;
  const KindCase cases[] = {
      {R"("42")", K::string},
      {"42", K::int_},
      {"42.0", K::int_},
      {"4.2e1", K::int_},
      {"-0.0", K::int_},
      {"42.5", K::double_},
      {"true", K::bool_},
      {"false", K::bool_},
      {"null", K::empty},
      {"{}", K::object},
      {"[]", K::array},
      {"9223372036854775807", K::int_},
      {"-9223372036854775808", K::int_},
      {"9223372036854775808", K::double_},  // one above the signed maximum
      {"9.3e18", K::double_},
      {"-9223372036854775809", K::double_},
      {"18446744073709551616", K::double_},  // beyond 64 bits
      {"123456789012345678901234567890", K::double_},
      {"1e-400", K::int_},  // underflows to zero, a whole number
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseOk(c.json).kind(), c.kind) << c.json;
  }
}

TEST(JsonValueParse, NumbersKeepTheirValue) {
  EXPECT_EQ(parseOk("4.2e1").ifInteger(), 42);
  EXPECT_EQ(parseOk("-9223372036854775808").ifInteger(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parseOk("9223372036854775808").ifDouble(), 9223372036854775808.0);
  auto big = parseOk(R"({"a":[18446744073709551616],"s":"99999999999999999999"})");
  EXPECT_EQ(big.ifObject()->find("a")->value().getItemFromArray(0)->ifDouble(), 18446744073709551616.0);
  // The long digits inside a string are left alone by the wide-number fallback.
  EXPECT_EQ(big.getString("s"), "99999999999999999999");
}

TEST(JsonValueParse, RejectsBadInputCleanly) {
  // Syntax, encoding, number range and depth faults all report the same error kind. The last case
  // nests 513 arrays, one more than the limit.
  const std::string cases[] = {
      "",
      "{",
      "[1,]",
      "{\"a\":}",
      "nul",
      "\"\xff\"",          // invalid UTF-8
      "\"\xed\xa0\x80\"",  // encoded surrogate
      "1e400",             // beyond double range
      std::string(JsonValue::kMaxDepth + 1, '[') + std::string(JsonValue::kMaxDepth + 1, ']'),
  };
  for (const auto& text : cases) {
    auto parsed = JsonValue::parse(text);
    EXPECT_FALSE(parsed.ok()) << text.substr(0, 20);
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.error().kind, DecodeError::Kind::invalidJson);
    }
  }
  // At the bound itself nesting is fine.
  const std::size_t depth = JsonValue::kMaxDepth;
  EXPECT_TRUE(JsonValue::parse(std::string(depth, '[') + std::string(depth, ']')).ok());
}

TEST(JsonValueParse, EscapedLoneSurrogatesReadAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* json;
    std::string text;
  } cases[] = {
      {R"("\ud83d")", fffd},  // half an emoji, as JSON.stringify writes it
      {R"("\uDE00")", fffd},  // the other half alone
      {R"("a\ud83db")", "a" + fffd + "b"},
      {R"("\ud83d\u0041")", fffd + "A"},                       // a high half followed by no low half
      {R"("\ud83d\ud83d\ude00")", fffd + "\xF0\x9F\x98\x80"},  // a lone half, then a whole pair
      {R"("\ude00\ud83d")", fffd + fffd},                      // the halves in the wrong order
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},               // a pair stays what it is
      {R"("\\ud83d")", "\\ud83d"},                             // an escaped backslash, then plain text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const JsonValue value = parseOk(c.json);
    // Ends the test on a value that is not a string, since the next line dereferences the pointer.
    ASSERT_NE(value.ifString(), nullptr);
    EXPECT_EQ(*value.ifString(), c.text);
  }
  // In a member name, beside a wide number, and deep inside a document the rest keeps its value.
  const JsonValue page = parseOk(R"({"\udead":1,"n":18446744073709551616,"list":[{"body":"\ud83d"},{"body":"ok"}]})");
  EXPECT_EQ(page.ifObject()->find(fffd)->value().ifInteger(), 1);
  EXPECT_EQ(page.ifObject()->find("n")->value().ifDouble(), 18446744073709551616.0);
  EXPECT_EQ(page.ifObject()->find("list")->value().getItemFromArray(0)->getString("body"), fffd);
  EXPECT_EQ(page.ifObject()->find("list")->value().getItemFromArray(1)->getString("body"), "ok");
  // Other broken strings stay refused.
  for (const char* bad : {R"("\ud83")", R"("\x41")", "\"\\ud83d"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(JsonValue::parse(bad).ok());
  }
}

// Two layers are checked: the optional must be filled, and the value inside must be `empty`. An
// unfilled member encodes as null as well, so the text alone could not tell the two apart.
TEST(JsonValueParse, NullMemberHoldsEmptyAndEncodesAsNull) {
  JsonValue v = parseOk(R"({"a":null})");
  const auto* member = v.ifObject()->find("a");
  ASSERT_NE(member, nullptr);
  ASSERT_TRUE(member->has_value());
  EXPECT_TRUE((*member)->isEmpty());
  EXPECT_EQ(v.asString(), R"({"a":null})");
}

TEST(JsonValueParse, DuplicateKeyKeepsFirstPlaceAndLastValue) {
  EXPECT_EQ(parseOk(R"({"a":1,"b":2,"a":3})").asString(), R"({"a":3,"b":2})");
  std::string many = "{";
  // Writes k0 to k39 and then k0 again, so the text has 41 members and the object must keep 40.
  for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many += "\"k0\":\"last\"}";
  JsonValue v = parseOk(many);
  EXPECT_EQ(v.ifObject()->size(), 40u);
  EXPECT_EQ(v.getString("k0"), "last");
}

// Slashes are escaped, while non-ASCII text and the byte 7f are written as they are. 1e16 comes
// out in full digits because it was parsed as an `int`; 9223372036854775808 does not fit one and
// is written in exponent form.
TEST(JsonValueEncode, WritesTheLibrarysOneForm) {
  struct Case {
    const char* json;
    const char* encoded;
  };
  const Case cases[] = {
      {R"({"z":1,"a":[true,false,null],"m":{"x":"y"}})", R"({"z":1,"a":[true,false,null],"m":{"x":"y"}})"},
      {R"("https://example.com/a/b")", R"("https:\/\/example.com\/a\/b")"},
      {R"("\/")", R"("\/")"},
      {R"("привет 👋")", R"("привет 👋")"},
      {R"("\u00e9")", "\"\xc3\xa9\""},
      {R"("q\"b\\n\n\t\r\b\f\u0001\u001f\u007f")", "\"q\\\"b\\\\n\\n\\t\\r\\b\\f\\u0001\\u001f\x7f\""},
      {"[ 1 , 2.5 , -3 , 1e16, 1.5e300, 0.0001, 1e-05 ]", "[1,2.5,-3,10000000000000000,1.5e+300,0.0001,1e-05]"},
      {"9223372036854775808", "9.223372036854776e+18"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseOk(c.json).asString(), c.encoded) << c.json;
}

// One bad number two levels down leaves no partial text. `asStringValue` fails as well because it
// passes objects to the same encoder.
TEST(JsonValueEncode, NonFiniteDoubleFailsTheWholeEncoding) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    JsonValue nested = JsonValue::object({{"a", JsonValue::array({JsonValue::int_(1), JsonValue::double_(bad)})}});
    EXPECT_EQ(nested.asString(), std::nullopt);
    EXPECT_EQ(nested.asStringValue(), std::nullopt);
    EXPECT_EQ(encodeJson(JsonValue::double_(bad)), std::nullopt);
  }
}

TEST(JsonValueEncode, InvalidUtf8InBuiltStringsBecomesReplacementCharacter) {
  // The literals are split because a b right after \xff would be read as another hex digit. The
  // byte ff and the unfinished sequence c3 each turn into one replacement character.
  EXPECT_EQ(JsonValue::string("a\xff"
                              "b\xc3")
                .asString(),
            "\"a\xef\xbf\xbd"
            "b\xef\xbf\xbd\"");
  auto reparsed = JsonValue::parse(*JsonValue::string("\xed\xa0\x80x").asString());
  EXPECT_TRUE(reparsed.ok());
}

TEST(JsonValueEncode, DepthIsBoundedForBuiltValues) {
  JsonValue deep;
  // Wraps the value once per turn, giving 513 arrays around an `empty`, one more than the encoder
  // accepts.
  for (std::size_t i = 0; i < JsonValue::kMaxDepth + 1; ++i) deep = JsonValue::array({deep});
  EXPECT_EQ(deep.asString(), std::nullopt);
}

// A record whose encoded form contains the record itself, so following it would never end.
class SelfHoldingRecord : public Model {
 public:
  JsonValue encode() const override { return JsonValue::object({{"me", JsonValue::model(self.lock())}}); }
  // Weak, because a shared pointer to itself would keep the record alive forever.
  std::weak_ptr<SelfHoldingRecord> self;
};

TEST(JsonValueEncode, ModelWritesItsOwnFormAndACycleFails) {
  EXPECT_EQ(JsonValue::model(std::make_shared<Model>()).asString(), "{}");
  auto record = std::make_shared<SelfHoldingRecord>();
  // Set only after construction, since the shared pointer must exist before a weak one can refer
  // to it. Without this step `lock()` gives null, the member becomes `empty` and there is no cycle
  // to detect.
  record->self = record;
  EXPECT_EQ(JsonValue::model(record).asString(), std::nullopt);
}

TEST(JsonValueText, AsStringValueByAlternative) {
  struct Case {
    JsonValue value;
    std::optional<std::string> text;
  };
  // Whole doubles keep a .0 at 9007199254740992.0, while 1e16 is already in exponent form; at the
  // small end 0.0001 stays plain and 0.00001 does not.
  const Case cases[] = {
      {JsonValue::string("a/b \"q\""), "a/b \"q\""},
      {JsonValue::int_(-17), "-17"},
      {JsonValue::int64(5), std::nullopt},
      {JsonValue::double_(3.0), "3.0"},
      {JsonValue::double_(0.25), "0.25"},
      {JsonValue::double_(42.0), "42.0"},
      {JsonValue::double_(1e12), "1000000000000.0"},
      {JsonValue::double_(9007199254740992.0), "9007199254740992.0"},
      {JsonValue::double_(1e16), "1e+16"},
      {JsonValue::double_(0.0001), "0.0001"},
      {JsonValue::double_(0.00001), "1e-05"},
      {JsonValue::double_(-2.5), "-2.5"},
      {JsonValue::double_(0.1), "0.1"},
      {JsonValue::double_(0.0), "0.0"},
      {JsonValue::bool_(true), "true"},
      {JsonValue::bool_(false), "false"},
      {JsonValue::object({{"u", JsonValue::string("http://x/y")}}), R"({"u":"http:\/\/x\/y"})"},
      {JsonValue::array(JsonArray{JsonValue::int_(1)}), std::nullopt},
      {JsonValue::model(std::make_shared<Model>()), std::nullopt},
      {JsonValue::empty(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.asStringValue(), c.text) << c.value.asString().value_or("?");
}

TEST(JsonValueText, AsStringQuotesWhereAsStringValueDoesNot) {
  JsonValue v = JsonValue::string("say \"hi\" / bye");
  EXPECT_EQ(v.asString(), R"("say \"hi\" \/ bye")");
  EXPECT_EQ(v.asStringValue(), "say \"hi\" / bye");
  EXPECT_EQ(JsonValue::int64(5).asString(), "5");
  EXPECT_EQ(JsonValue::empty().asString(), "null");
}

TEST(JsonValueAccess, GetItemFromArrayBounds) {
  JsonValue v = JsonValue::array({JsonValue::int_(1), JsonValue::string("two")});
  EXPECT_EQ(v.getItemFromArray(-1), std::nullopt);
  EXPECT_EQ(v.getItemFromArray(2), std::nullopt);
  EXPECT_EQ(v.getItemFromArray(1), JsonValue::string("two"));
  EXPECT_EQ(JsonValue::string("x").getItemFromArray(0), std::nullopt);
}

TEST(JsonValueAccess, AppendAndGetString) {
  JsonValue v = JsonValue::object({{"a", JsonValue::int_(1)}});
  // Stored as a member without a value. The next call replaces `a` where it stands, which is why
  // the final text lists a, b, c.
  v.append("b", std::nullopt);
  v.append("a", JsonValue::double_(2.5));
  v.append("c", JsonValue::empty());
  ASSERT_TRUE(v.ifObject()->contains("b"));
  EXPECT_FALSE(v.ifObject()->find("b")->has_value());
  EXPECT_EQ(v.getString("b"), std::nullopt);  // holds nothing
  EXPECT_EQ(v.getString("c"), "");            // holds empty
  EXPECT_EQ(v.getString("a"), "2.5");
  EXPECT_EQ(v.getString("missing"), std::nullopt);
  EXPECT_EQ(v.asString(), R"({"a":2.5,"b":null,"c":null})");

  for (JsonValue other : {JsonValue::array({}), JsonValue::string("s"), JsonValue::empty()}) {
    JsonValue before = other;
    other.append("k", JsonValue::int_(1));
    EXPECT_EQ(other, before);
  }
  EXPECT_EQ(JsonValue::string("s").getString("k"), std::nullopt);
}

TEST(JsonValueAccess, CopiesShareUntilOneChanges) {
  JsonValue original = JsonValue::object({{"a", JsonValue::int_(1)}});
  JsonValue copy = original;
  EXPECT_EQ(copy.ifObject(), original.ifObject());  // shared storage
  // The storage has two owners here, so the append clones it for `copy` and leaves `original` on
  // the old object.
  copy.append("b", JsonValue::int_(2));
  EXPECT_NE(copy.ifObject(), original.ifObject());
  EXPECT_EQ(original.asString(), R"({"a":1})");
  EXPECT_EQ(copy.asString(), R"({"a":1,"b":2})");
}

// The kind takes part in equality, so the two sevens are unequal although their number and encoded
// text agree.
TEST(JsonValueAccess, IntAndInt64DifferOnlyByName) {
  EXPECT_EQ(JsonValue::int64(7).ifInteger(), 7);
  EXPECT_NE(JsonValue::int64(7), JsonValue::int_(7));
  EXPECT_EQ(JsonValue::int64(7).asString(), JsonValue::int_(7).asString());
}

}  // namespace
}  // namespace wombat

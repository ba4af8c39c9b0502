/*
 * Exercises the JSON record toolkit end to end: a sample record reads one object through every
 * member mode and writes itself back. The tests feed it JSON text with `decodeJsonText`, which
 * runs the record's `decode` on the parsed document, then check either the fields or the path and
 * kind of the error. One test encodes the result and decodes it again, and the last one calls
 * `decodeValue` on plain values with no record involved.
 */
#include "wombat/platform/json/json_coding.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

// Member keys as an enumeration, as a product's records name theirs.
enum class SampleKey { size, message, read, time, body };
// The enumerator's number indexes the table, so both lists must keep the same order. The names are
// static because a `JsonKey` holds only a view of the text.
std::string_view rawValue(SampleKey key) {
  static constexpr std::string_view kNames[] = {"size", "message", "read", "time", "body"};
  return kNames[static_cast<int>(key)];
}

// A small record that uses every member mode, as the server records do.
struct Sample {
  std::string name;
  std::int64_t count = 0;
  std::optional<std::string> note;   // strict optional
  bool flag = false;                 // lenient, default false
  std::optional<std::int64_t> when;  // lenient optional
  JsonValue extra;                   // required, null allowed
  std::optional<std::vector<std::string>> tags;

  // The order of the reads decides which error is reported when several members are bad: `name` is
  // checked before `size`, and `body` after both.
  static Decoded<Sample> decode(const JsonNode& value) {
    Sample s;
    ObjectReader r(value);
    r.required("name", s.name)
        .required(SampleKey::size, s.count)
        .optional(SampleKey::message, s.note)
        .lenient(SampleKey::read, s.flag, false)
        .lenient(SampleKey::time, s.when)
        .required(SampleKey::body, s.extra)
        .lenient("tags", s.tags);
    return r.finish(std::move(s));
  }

  // The order of the `add` calls is the order of the members in the output, and the round trip
  // test compares that text literally.
  JsonValue encode() const {
    return ObjectBuilder(7)
        .add("name", name)
        .add(SampleKey::size, count)
        .add(SampleKey::message, note)
        .add(SampleKey::read, flag)
        .add(SampleKey::time, when)
        .add(SampleKey::body, extra)
        .add("tags", tags)
        .build();
  }
};

struct Case {
  const char* json;
  bool ok;
  const char* errorPath;  // where a failure is reported
};

// Each row changes one thing from a valid object. `1.0` passes as an integer because its value is
// whole, while `1.5` does not. 9223372036854775808 is 2^63, one above the largest signed 64-bit
// integer, so `size` fails. A root that is not an object fails before any key is involved, which
// leaves the path empty.
TEST(JsonCoding, MemberModes) {
  const Case cases[] = {
      {R"({"name":"a","size":1,"body":null})", true, ""},
      {R"({"name":"a","size":1.0,"body":1})", true, ""},
      {R"({"size":1,"body":1})", false, "name"},
      {R"({"name":null,"size":1,"body":1})", false, "name"},
      {R"({"name":5,"size":1,"body":1})", false, "name"},
      {R"({"name":"a","size":1.5,"body":1})", false, "size"},
      {R"({"name":"a","size":"1","body":1})", false, "size"},
      {R"({"name":"a","size":9223372036854775808,"body":1})", false, "size"},
      {R"({"name":"a","size":true,"body":1})", false, "size"},
      {R"({"name":"a","size":1})", false, "body"},
      {R"({"name":"a","size":1,"body":1,"message":null})", true, ""},
      {R"({"name":"a","size":1,"body":1,"message":3})", false, "message"},
      {R"({"name":"a","size":1,"body":1,"read":"yes","time":"x","tags":[1]})", true, ""},
      {R"([])", false, ""},
      {R"("x")", false, ""},
  };
  for (const auto& c : cases) {
    auto decoded = decodeJsonText<Sample>(c.json);
    EXPECT_EQ(decoded.ok(), c.ok) << c.json;
    // The path is compared only when a failure was both expected and found; a wrong outcome is
    // already reported by the line above.
    if (!decoded.ok() && !c.ok) {
      EXPECT_EQ(decoded.error().path, c.errorPath) << c.json;
    }
  }
}

// `size` is also of the wrong type and `body` is missing, yet only `name` is reported because
// later reads do nothing after a failure.
TEST(JsonCoding, FirstFailureSticks) {
  auto decoded = decodeJsonText<Sample>(R"({"name":1,"size":"x"})");
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().path, "name");
  EXPECT_EQ(decoded.error().kind, DecodeError::Kind::typeMismatch);
  EXPECT_EQ(decoded.error().describe(), "name: expected a string");
}

// 1 is not taken for a boolean and 7.5 is not whole, so both lenient members fall back without
// failing the record.
TEST(JsonCoding, LenientMembersTakeDefaults) {
  auto decoded = decodeJsonText<Sample>(R"({"name":"a","size":2,"body":{"k":1},"read":1,"time":7.5,"tags":["x",2]})");
  ASSERT_TRUE(decoded.ok());
  EXPECT_FALSE(decoded->flag);
  EXPECT_EQ(decoded->when, std::nullopt);
  EXPECT_EQ(decoded->tags, std::nullopt);  // one bad element drops the whole list
  EXPECT_EQ(decoded->extra.getString("k"), "1");
}

// The input has its members in another order and lacks `message` and `read`. The output follows
// `encode`, with null for the absent optional and the default false for the flag. The escaped
// slash must read back as a plain one for the second encoding to match.
TEST(JsonCoding, RoundTripWritesAbsentOptionalsAsNull) {
  auto decoded = decodeJsonText<Sample>(R"({"body":null,"size":3,"name":"n/a","time":9,"tags":["t"]})");
  ASSERT_TRUE(decoded.ok());
  const std::string encoded = *decoded->encode().asString();
  EXPECT_EQ(encoded, R"({"name":"n\/a","size":3,"message":null,"read":false,"time":9,"body":null,"tags":["t"]})");
  auto again = decodeJsonText<Sample>(encoded);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->encode().asString(), encoded);
}

// The path is built from the inside out: the second sample fails at `size`, the vector puts `[1]`
// in front, and the outer reader adds `items`.
TEST(JsonCoding, NestedErrorsCarryTheirPath) {
  struct Outer {
    std::vector<Sample> items;
    static Decoded<Outer> decode(const JsonNode& value) {
      Outer o;
      ObjectReader r(value);
      r.required("items", o.items);
      return r.finish(std::move(o));
    }
  };
  auto decoded = decodeJsonText<Outer>(R"({"items":[{"name":"a","size":1,"body":1},{"name":"b","body":1}]})");
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().path, "items[1].size");
  EXPECT_EQ(decoded.error().kind, DecodeError::Kind::keyNotFound);
}

// Null is a value for an optional and for a JsonValue, but an error for a string. Integers widen
// to double and never become booleans. The unfinished text fails in the parser, so even a
// JsonValue target gets an error.
TEST(JsonCoding, ValuesDecodeByType) {
  EXPECT_EQ(decodeValue<std::optional<std::string>>(JsonValue()).value(), std::nullopt);
  EXPECT_FALSE(decodeValue<std::string>(JsonValue()).ok());
  EXPECT_EQ(decodeValue<std::string>(JsonValue()).error().kind, DecodeError::Kind::valueNotFound);
  EXPECT_EQ(decodeValue<double>(JsonValue::int_(2)).value(), 2.0);
  EXPECT_FALSE(decodeValue<bool>(JsonValue::int_(1)).ok());
  EXPECT_EQ(decodeValue<JsonValue>(JsonValue()).value(), JsonValue());
  EXPECT_FALSE(decodeJsonText<JsonValue>("{").ok());
}

}  // namespace
}  // namespace wombat

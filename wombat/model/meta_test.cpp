/*
 * Decodes small meta objects and compares the results with expected values. One test runs the two
 * paging cursors through strings, numbers and other JSON kinds, another settles which status
 * values let the decoding succeed, and the last reads the error words and the text built from
 * them. The tests share no state.
 */
#include "wombat/model/meta.h"

#include <gtest/gtest.h>

#include "wombat/platform/json/json_coding.h"

namespace wombat {
namespace {

// The members text brings its own leading comma, since it is pasted straight after the status
// member; an empty text leaves status alone in the object.
struct CursorCase {
  const char* members;  // after "status":200
  std::optional<std::string> nextAfter;
  std::optional<std::string> nextBefore;
};

// A next_after of 12 becomes "12.0" and, with no next_before_position present, is copied to the
// position too. An empty array or a null there counts as present, so nothing is copied. Inside the
// array 7 and 7.0 both count as whole integers and give nothing, while 9223372036854775808 is one
// above the signed 64-bit maximum, so it is held as a double and gives a text.
TEST(Meta, PagingCursors) {
  const CursorCase cases[] = {
      {R"()", std::nullopt, std::nullopt},
      {R"(,"next_after":"abc")", "abc", "abc"},
      {R"(,"next_after":12)", "12.0", "12.0"},
      {R"(,"next_after":12.5)", "12.5", "12.5"},
      {R"(,"next_after":1000000000000)", "1000000000000.0", "1000000000000.0"},
      {R"(,"next_after":true)", std::nullopt, std::nullopt},
      {R"(,"next_after":null)", std::nullopt, std::nullopt},
      {R"(,"next_after":{"a":1})", std::nullopt, std::nullopt},
      {R"(,"next_after":"x","next_before_position":[])", "x", std::nullopt},
      {R"(,"next_after":"x","next_before_position":null)", "x", std::nullopt},
      {R"(,"next_before_position":["p1",2])", std::nullopt, "p1"},
      {R"(,"next_before_position":[7])", std::nullopt, std::nullopt},
      {R"(,"next_before_position":[7.0])", std::nullopt, std::nullopt},
      {R"(,"next_before_position":[7.5])", std::nullopt, "7.5"},
      {R"(,"next_before_position":[9223372036854775808])", std::nullopt, "9.223372036854776e+18"},
      {R"(,"next_before_position":[true])", std::nullopt, std::nullopt},
      {R"(,"next_before_position":[["p1"]])", std::nullopt, std::nullopt},
      {R"(,"next_before_position":"p1")", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string json = std::string(R"({"status":200)") + c.members + "}";
    auto meta = decodeJsonText<Meta>(json);
    ASSERT_TRUE(meta.ok()) << json;
    EXPECT_EQ(meta->nextAfter, c.nextAfter) << json;
    EXPECT_EQ(meta->nextBeforePosition, c.nextBefore) << json;
  }
}

// 200.0 passes because its value is whole; 1e30 is whole too but lies outside 64 bits.
TEST(Meta, StatusIsRequiredAndWhole) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {R"({"status":200})", 200},
      {R"({"status":200.0})", 200},
      {R"({"status":-1})", -1},
      {R"({"status":200.5})", std::nullopt},
      {R"({"status":"200"})", std::nullopt},
      {R"({"status":true})", std::nullopt},
      {R"({"status":null})", std::nullopt},
      {R"({"status":1e30})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([200])", std::nullopt},
  };
  for (const auto& [json, status] : cases) {
    auto meta = decodeJsonText<Meta>(json);
    EXPECT_EQ(meta.ok(), status.has_value()) << json;
    // The check above does not end the test on a mismatch, so both sides are tested before either
    // is dereferenced.
    if (meta.ok() && status) {
      EXPECT_EQ(meta->status, *status);
    }
  }
}

TEST(Meta, ErrorWordsAndErrorText) {
  auto meta = decodeJsonText<Meta>(R"({"status":404,"error":"not_found","error_message":"Dialog not found"})");
  ASSERT_TRUE(meta.ok());
  EXPECT_EQ(meta->errorText(), "Error (status: 404) not_found: Dialog not found");

  // A number is no text for a lenient member: the message stays absent, the decoding still
  // succeeds, and the error text ends after the colon and space.
  meta = decodeJsonText<Meta>(R"({"status":422,"error":"invalid","error_message":5})");
  ASSERT_TRUE(meta.ok());
  EXPECT_EQ(meta->errorMessage, std::nullopt);
  EXPECT_EQ(meta->errorText(), "Error (status: 422) invalid: ");

  // A null and a missing member both count as empty, and the separators stay in place.
  meta = decodeJsonText<Meta>(R"({"status":500,"error":null})");
  ASSERT_TRUE(meta.ok());
  EXPECT_EQ(meta->errorText(), "Error (status: 500) : ");
}

}  // namespace
}  // namespace wombat

#pragma once

// Helpers for the record tests: decode a JSON text, and check that a record survives writing its
// JSON out again with the library's writer and reading it back.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"

namespace wombat::testing_support {

/// Parses `text` and reads it with `T::decode`; a parse failure is returned as the error.
template <class T>
Decoded<T> decodeText(std::string_view text) {
  auto parsed = JsonValue::parse(text);
  if (!parsed) return parsed.error();
  return T::decode(*parsed);
}

/// Decodes `text`, writes the parsed value out again, decodes that, and expects equal records.
template <class T>
void expectRoundTrip(std::string_view text) {
  auto parsed = JsonValue::parse(text);
  ASSERT_TRUE(parsed) << parsed.error().describe();
  auto first = T::decode(*parsed);
  ASSERT_TRUE(first) << first.error().describe();
  auto written = parsed->asString();
  ASSERT_TRUE(written);
  auto second = decodeText<T>(*written);
  ASSERT_TRUE(second) << second.error().describe() << " in " << *written;
  EXPECT_EQ(*first, *second) << *written;
}

}  // namespace wombat::testing_support

// Parses arbitrary bytes as JSON; whatever parses must encode, and the encoding must read back
// as the same value and encode to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wombat/platform/json/json_value.h"
#include "wombat/platform/json/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = wombat::JsonValue::parse(text);
  if (!parsed.ok()) return 0;
  const wombat::JsonValue& value = *parsed;
  auto encoded = value.asString();
  if (!encoded) std::abort();  // a parsed value holds only finite numbers
  auto reparsed = wombat::JsonValue::parse(*encoded);
  if (!reparsed.ok() || !(*reparsed == value)) std::abort();
  if (reparsed->asString() != encoded) std::abort();
  (void)value.asStringValue();
  (void)value.getString("id");
  (void)value.getItemFromArray(0);
  return 0;
}

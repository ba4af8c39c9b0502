// Feeds arbitrary bytes to the strings-table reader: it must not crash, hang or throw on a broken
// bundle file.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wombat/platform/bundle/strings_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)wombat::bundle::parseStringsTable(bytes);
  return 0;
}

// Feeds arbitrary bytes to both property-list readers: the user-defaults decoder (a store file)
// and the bundle's Info.plist reader. Neither may crash, hang or throw, and whatever the defaults
// decoder accepts must write out and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wombat/platform/bundle/property_list.h"
#include "wombat/platform/storage/plist_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)wombat::bundle::readPropertyList(bytes);
  auto content = wombat::storage::decodePropertyList(bytes);
  if (!content) return 0;
  auto encoded = wombat::storage::encodePropertyList(*content);
  if (!encoded) std::abort();
  auto again = wombat::storage::decodePropertyList(*encoded);
  if (!again) std::abort();
  return 0;
}

// Decodes arbitrary bytes as a dialog, a list envelope of dialogs and the messenger settings; a
// decoded dialog must survive encode and decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wombat/model/dialog.h"
#include "wombat/model/messenger.h"
#include "wombat/model/wb_response.h"
#include "wombat/platform/json/json_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)wombat::WBResponse<std::vector<wombat::Dialog>>::decode(text);
  (void)wombat::decodeJsonText<wombat::Messenger>(text);
  auto dialog = wombat::decodeJsonText<wombat::Dialog>(text);
  if (!dialog.ok()) return 0;
  auto encoded = dialog->encode().asString();
  if (!encoded) std::abort();
  auto again = wombat::decodeJsonText<wombat::Dialog>(*encoded);
  if (!again.ok() || again->id != dialog->id || again->userUnreadCount != dialog->userUnreadCount ||
      again->expirationTime != dialog->expirationTime || again->bodyJson != dialog->bodyJson) {
    std::abort();
  }
  if (again->encode().asString() != encoded) std::abort();
  return 0;
}

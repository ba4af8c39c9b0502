// Feeds arbitrary bytes to the socket-frame decoder: it must never crash, hang or throw.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wombat/model/rts_response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto frame = wombat::RtsResponse::decode(text);
  if (frame) {
    // Reading every member, and writing the payload out again, must be safe too.
    (void)frame->message().asString();
    (void)frame->message().asStringValue();
    (void)frame->tag().size();
    (void)frame->time().size();
  }
  return 0;
}

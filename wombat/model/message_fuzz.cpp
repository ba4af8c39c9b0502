// Decodes arbitrary bytes as a message: reading from the text and from its JsonValue must agree,
// and a decoded message must encode and decode again to the same form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wombat/model/message.h"
#include "wombat/model/message_entity.h"
#include "wombat/model/person.h"
#include "wombat/platform/json/json_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wombat::Message;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto direct = wombat::decodeJsonText<std::shared_ptr<Message>>(text);
  auto parsed = wombat::JsonValue::parse(text);
  if (parsed.ok()) {
    auto viaValue = wombat::decodeValue<std::shared_ptr<Message>>(*parsed);
    if (viaValue.ok() != direct.ok()) std::abort();
  }
  (void)wombat::decodeJsonText<std::shared_ptr<wombat::Person>>(text);
  (void)wombat::decodeJsonText<wombat::AttachmentEntity>(text);
  if (!direct.ok()) return 0;
  const Message& m = **direct;
  auto encoded = m.encode().asString();
  if (!encoded) std::abort();
  auto again = wombat::decodeJsonText<std::shared_ptr<Message>>(*encoded);
  if (!again.ok()) std::abort();
  const Message& n = **again;
  if (n.id != m.id || n.body != m.body || n.type != m.type || n.created != m.created || !(n.from == m.from) ||
      n.conversation != m.conversation || n.metaData != m.metaData || n.attachments != m.attachments) {
    std::abort();
  }
  if (n.encode().asString() != encoded) std::abort();
  return 0;
}

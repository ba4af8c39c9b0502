#include "wombat/model/meta.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"
#include "wombat/platform/text/number_text.h"

namespace wombat {

namespace {

// A cursor that is a string stays as it is; a number becomes the platform's text of it as a double.
std::optional<std::string> cursorText(const JsonNode& node) {
  if (auto text = node.string()) return std::string(*text);
  if (auto number = node.number()) return doubleDescription(*number);
  return std::nullopt;
}

}  // namespace

Decoded<Meta> Meta::decode(const JsonNode& value) {
  Meta meta;
  ObjectReader reader(value);
  reader.required(CodingKeys::status, meta.status)
      .lenient(CodingKeys::error, meta.error)
      .lenient(CodingKeys::errorMessage, meta.errorMessage);
  if (!reader.ok()) return reader.error();

  if (auto next = reader.value(CodingKeys::nextAfter)) meta.nextAfter = cursorText(*next);

  auto before = reader.member(CodingKeys::nextBeforePosition);
  if (!before) {
    meta.nextBeforePosition = meta.nextAfter;
  } else if (auto first = before->element(0)) {
    // Only a string or a number that is not a whole 64-bit integer gives a position.
    const JsonNode::Kind kind = first->kind();
    if (kind == JsonNode::Kind::string || kind == JsonNode::Kind::double_) meta.nextBeforePosition = cursorText(*first);
  }
  return meta;
}

std::string Meta::errorText() const {
  return "Error (status: " + std::to_string(status) + ") " + error.value_or("") + ": " + errorMessage.value_or("");
}

}  // namespace wombat

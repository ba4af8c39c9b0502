#include "wombat/model/meta.h"

#include "wombat/model/json_coding.h"
#include "wombat/model/number_text.h"

namespace wombat {

namespace {

// A cursor that is a string stays as it is; a number becomes the platform's text of it as a double.
std::optional<std::string> cursorText(const JsonValue& value) {
  if (const std::string* text = value.ifString()) return *text;
  if (auto number = value.ifNumber()) return doubleDescription(*number);
  return std::nullopt;
}

}  // namespace

Decoded<Meta> Meta::decode(const JsonValue& value) {
  Meta meta;
  ObjectReader reader(value);
  reader.required(CodingKeys::status, meta.status)
      .lenient(CodingKeys::error, meta.error)
      .lenient(CodingKeys::errorMessage, meta.errorMessage);
  if (!reader.ok()) return reader.error();

  if (const JsonValue* next = reader.value(CodingKeys::nextAfter)) meta.nextAfter = cursorText(*next);

  const std::optional<JsonValue>* before = reader.member(CodingKeys::nextBeforePosition);
  if (!before) {
    meta.nextBeforePosition = meta.nextAfter;
  } else if (*before) {
    if (auto first = (*before)->getItemFromArray(0)) {
      if (first->isString() || first->kind() == JsonValue::Kind::double_) meta.nextBeforePosition = cursorText(*first);
    }
  }
  return meta;
}

std::string Meta::errorText() const {
  return "Error (status: " + std::to_string(status) + ") " + error.value_or("") + ": " + errorMessage.value_or("");
}

}  // namespace wombat

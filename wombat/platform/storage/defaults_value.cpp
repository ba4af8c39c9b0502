/*
 * Converts between lists of strings and array values; what `stringArray` builds, `asStringArray`
 * reads back in the same order.
 */
#include "wombat/platform/storage/defaults_value.h"

namespace wombat::storage {

std::optional<std::vector<std::string>> Value::asStringArray() const {
  const Array* items = asArray();
  if (!items) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(items->size());
  for (const Value& item : *items) {
    const std::string* text = item.asString();
    // One non-text element discards the texts gathered so far, so callers never get a partial
    // list.
    if (!text) return std::nullopt;
    texts.push_back(*text);
  }
  // An empty array also ends here, giving an empty list rather than none.
  return texts;
}

Value stringArray(const std::vector<std::string>& texts) {
  Array items;
  items.reserve(texts.size());
  for (const std::string& text : texts) items.emplace_back(text);
  return Value(std::move(items));
}

}  // namespace wombat::storage

/*
 * Reads a pop-up's two required strings through one chained reader, whose last step returns either
 * the filled record or the failure.
 */
#include "wombat/model/popup.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

Decoded<Popup> Popup::decode(const JsonValue& value) {
  Popup popup;
  ObjectReader reader(value);
  reader.required(CodingKeys::id, popup.id).required(CodingKeys::bodyJson, popup.json);
  return reader.finish(std::move(popup));
}

}  // namespace wombat

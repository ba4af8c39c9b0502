/*
 * Decodes a meeting in two steps: an outer reader takes out the "meeting" object, and a second
 * reader fills the struct from its members.
 */
#include "wombat/model/meeting.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

Decoded<Meeting> Meeting::decode(const JsonValue& value) {
  ObjectReader outer(value);
  JsonValue inner;
  outer.required(CodingKeys::meeting, inner);
  if (!outer.ok()) return outer.error();
  Meeting meeting;
  ObjectReader reader(inner);
  reader.required(CodingKeys::uuid, meeting.uuid)
      .required(CodingKeys::id, meeting.id)
      .required(CodingKeys::topic, meeting.topic)
      .required(CodingKeys::startUrl, meeting.startUrl)
      .required(CodingKeys::joinUrl, meeting.joinUrl)
      .required(CodingKeys::password, meeting.password);
  // The inner reader knows only the members' own keys, so the prefix adds the enclosing "meeting"
  // key to the error.
  if (!reader.ok()) return DecodeError(reader.error()).prefixed(rawValue(CodingKeys::meeting));
  return meeting;
}

}  // namespace wombat

/*
 * Decodes the scheduling service's event types from JSON, from the outer array down to each
 * event's attributes. A failure at an inner level travels outwards, so one bad event fails the
 * whole container.
 */
#include "wombat/model/calendly_event.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

Decoded<EventAttributes> EventAttributes::decode(const JsonValue& value) {
  EventAttributes attributes;
  ObjectReader reader(value);
  // Only location and description may be absent or of another type; a fault in one of the other
  // members fails the decode.
  reader.required(wombat::CodingKeys::name, attributes.name)
      .required(wombat::CodingKeys::color, attributes.color)
      .required(wombat::CodingKeys::duration, attributes.duration)
      .required(wombat::CodingKeys::createdAt, attributes.createdAt)
      .required(wombat::CodingKeys::updatedAt, attributes.updatedAt)
      .required(wombat::CodingKeys::slug, attributes.slug)
      .required(wombat::CodingKeys::active, attributes.active)
      .lenient(wombat::CodingKeys::location, attributes.location)
      .lenient(wombat::CodingKeys::description, attributes.description)
      .required(wombat::CodingKeys::url, attributes.url);
  return reader.finish(std::move(attributes));
}

Decoded<CalendlyEvent> CalendlyEvent::decode(const JsonValue& value) {
  CalendlyEvent event;
  ObjectReader reader(value);
  // Inside this class CodingKeys means the nested enum, which hides the shared one, so rawValue
  // turns each case into its text for the reader.
  reader.required(rawValue(CodingKeys::type), event.type)
      .required(rawValue(CodingKeys::id), event.id)
      .required(rawValue(CodingKeys::attributes), event.attributes);
  return reader.finish(std::move(event));
}

Decoded<EventsContainer> EventsContainer::decode(const JsonValue& value) {
  auto events = decodeValue<std::vector<CalendlyEvent>>(value);
  if (!events) return events.error();
  return EventsContainer{std::move(events).value()};
}

}  // namespace wombat

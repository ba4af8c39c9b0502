#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/text/enum_names.h"

namespace wombat {

/// The details of one event type of the outside scheduling service; texts stay as sent.
struct EventAttributes {
  EventAttributes() = default;
  EventAttributes(std::string name, std::string color, std::int64_t duration, std::string createdAt,
                  std::string updatedAt, std::string slug, bool active, std::optional<std::string> location,
                  std::optional<std::string> description, std::string url)
      : name(std::move(name)),
        color(std::move(color)),
        duration(duration),
        createdAt(std::move(createdAt)),
        updatedAt(std::move(updatedAt)),
        slug(std::move(slug)),
        active(active),
        location(std::move(location)),
        description(std::move(description)),
        url(std::move(url)) {}

  std::string name;
  std::string color;
  std::int64_t duration = 0;
  std::string createdAt;
  std::string updatedAt;
  std::string slug;
  bool active = false;
  /// Absent when missing, null or not a string.
  std::optional<std::string> location;
  std::optional<std::string> description;
  std::string url;

  static Decoded<EventAttributes> decode(const JsonValue& value);
  friend bool operator==(const EventAttributes&, const EventAttributes&) = default;
};

/// One event type of an operator's account at the outside scheduling service.
struct CalendlyEvent {
  enum class CodingKeys { type, id, attributes };
  static constexpr std::array<std::string_view, 3> kCodingKeys = {"type", "id", "attributes"};
  friend std::string_view rawValue(CodingKeys key) { return text::enumName(kCodingKeys, key); }
  static std::optional<CodingKeys> codingKeysFromRawValue(std::string_view text) {
    return text::enumFromName<CodingKeys>(kCodingKeys, text);
  }

  CalendlyEvent() = default;
  CalendlyEvent(std::string type, std::string id, EventAttributes attributes)
      : type(std::move(type)), id(std::move(id)), attributes(std::move(attributes)) {}

  std::string type;
  std::string id;
  EventAttributes attributes;

  static Decoded<CalendlyEvent> decode(const JsonValue& value);
  friend bool operator==(const CalendlyEvent&, const CalendlyEvent&) = default;
};

/// The event types the scheduling service returns: the whole JSON value is an array of them.
struct EventsContainer {
  std::vector<CalendlyEvent> events;

  static Decoded<EventsContainer> decode(const JsonValue& value);
  friend bool operator==(const EventsContainer&, const EventsContainer&) = default;
};

}  // namespace wombat

#include "wombat/state/user_property.h"

#include <array>
#include <utility>

#include "wombat/platform/text/enum_names.h"

namespace wombat {
namespace {

constexpr std::array<std::string_view, 7> kOperations = {"update_or_create", "set_once", "add",    "delete",
                                                         "append",           "union",    "exclude"};
constexpr std::array<std::string_view, 3> kDataCodingKeys = {"op", "key", "value"};
constexpr std::array<std::string_view, 3> kCodingKeys = {"operation", "key", "value"};
constexpr std::array<std::string_view, 3> kWombatProperties = {"$name", "$phone", "$email"};
constexpr std::array<std::string_view, 13> kEcommerceProperties = {
    "$cart_amount",      "$viewed_products", "$cart_items",    "$last_order_status",
    "$last_payment",     "$revenue",         "$profit",        "$group",
    "$discount",         "$orders_count",    "$ordered_items", "$ordered_categories",
    "$viewed_categories"};

Decoded<std::string> stringMember(const JsonObject& object, std::string_view key) {
  const std::optional<JsonValue>* member = object.find(key);
  if (!member) return std::move(DecodeError::keyNotFound().prefixed(key));
  if (!*member || (*member)->isEmpty()) return std::move(DecodeError::valueNotFound("String").prefixed(key));
  const std::string* text = (*member)->ifString();
  if (!text) return std::move(DecodeError::typeMismatch("String").prefixed(key));
  return *text;
}

}  // namespace

std::string_view UserProperty::rawValue(Operations operation) { return text::enumName(kOperations, operation); }
std::optional<UserProperty::Operations> UserProperty::operationFromRawValue(std::string_view text) {
  return text::enumFromName<Operations>(kOperations, text);
}
std::string_view UserProperty::rawValue(DataCodingKeys key) { return text::enumName(kDataCodingKeys, key); }
std::optional<UserProperty::DataCodingKeys> UserProperty::dataCodingKeyFromRawValue(std::string_view text) {
  return text::enumFromName<DataCodingKeys>(kDataCodingKeys, text);
}
std::string_view UserProperty::rawValue(CodingKeys key) { return text::enumName(kCodingKeys, key); }
std::optional<UserProperty::CodingKeys> UserProperty::codingKeyFromRawValue(std::string_view text) {
  return text::enumFromName<CodingKeys>(kCodingKeys, text);
}

Decoded<UserProperty> UserProperty::decode(const JsonValue& json) {
  const JsonObject* object = json.ifObject();
  if (!object) return DecodeError::typeMismatch("Dictionary");
  Decoded<std::string> operation = stringMember(*object, rawValue(CodingKeys::operation));
  if (!operation) return operation.error();
  std::optional<Operations> known = operationFromRawValue(*operation);
  if (!known) {
    return std::move(DecodeError::dataCorrupted("Cannot initialize Operations from invalid String value " + *operation)
                         .prefixed(rawValue(CodingKeys::operation)));
  }
  Decoded<std::string> key = stringMember(*object, rawValue(CodingKeys::key));
  if (!key) return key.error();
  Decoded<std::string> value = stringMember(*object, rawValue(CodingKeys::value));
  if (!value) return value.error();
  return UserProperty(std::move(*key), std::move(*value), *known);
}

JsonValue UserProperty::encode() const {
  JsonObject object;
  object.set(std::string(rawValue(DataCodingKeys::op)), JsonValue::string(std::string(rawValue(operation_))));
  object.set(std::string(rawValue(DataCodingKeys::key)), JsonValue::string(key_));
  object.set(std::string(rawValue(DataCodingKeys::value)), JsonValue::string(value_));
  return JsonValue::object(std::move(object));
}

JsonValue encodeUserProperties(const std::vector<UserProperty>& properties) {
  JsonArray elements;
  elements.reserve(properties.size());
  for (const UserProperty& property : properties) elements.push_back(property.encode());
  return JsonValue::array(std::move(elements));
}

std::string_view WombatUserProperty::rawValue(Property key) { return text::enumName(kWombatProperties, key); }
std::optional<WombatUserProperty::Property> WombatUserProperty::propertyFromRawValue(std::string_view text) {
  return text::enumFromName<Property>(kWombatProperties, text);
}

std::string_view EcommerceUserProperty::rawValue(Property key) { return text::enumName(kEcommerceProperties, key); }
std::optional<EcommerceUserProperty::Property> EcommerceUserProperty::propertyFromRawValue(std::string_view text) {
  return text::enumFromName<Property>(kEcommerceProperties, text);
}

}  // namespace wombat

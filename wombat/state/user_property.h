#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// One change to the data the messaging service keeps about the user: an operation, the key it
/// applies to and a value, all text on the wire.
class UserProperty {
 public:
  /// What to do with the property.
  enum class Operations { updateOrCreate, setOnce, add, delete_, append, union_, exclude };
  /// The keys of the written form.
  enum class DataCodingKeys { op, key, value };
  /// The keys of the read form.
  enum class CodingKeys { operation, key, value };

  static std::string_view rawValue(Operations operation);
  /// The operation with exactly this raw value; none for any other text.
  static std::optional<Operations> operationFromRawValue(std::string_view text);
  static std::string_view rawValue(DataCodingKeys key);
  static std::optional<DataCodingKeys> dataCodingKeyFromRawValue(std::string_view text);
  static std::string_view rawValue(CodingKeys key);
  static std::optional<CodingKeys> codingKeyFromRawValue(std::string_view text);

  /// Stores the three parts unchanged; nothing is checked.
  UserProperty(std::string key, std::string value, Operations operation)
      : operation_(operation), key_(std::move(key)), value_(std::move(value)) {}
  virtual ~UserProperty() = default;
  UserProperty(const UserProperty&) = default;
  UserProperty& operator=(const UserProperty&) = default;

  /// Reads one object with the string members "operation", "key" and "value"; fails on a missing
  /// member, a member of another type or an unknown operation.
  static Decoded<UserProperty> decode(const JsonValue& json);
  /// The object {"op": ..., "key": ..., "value": ...}, members in that order.
  JsonValue encode() const;

  Operations operation() const { return operation_; }
  const std::string& key() const { return key_; }
  const std::string& value() const { return value_; }

 private:
  Operations operation_;
  std::string key_;
  std::string value_;
};

/// The JSON array of the properties' written forms, in list order.
JsonValue encodeUserProperties(const std::vector<UserProperty>& properties);

/// A user property on one of the service's contact fields.
class WombatUserProperty : public UserProperty {
 public:
  enum class Property { name, phone, email };
  static std::string_view rawValue(Property key);
  static std::optional<Property> propertyFromRawValue(std::string_view text);

  WombatUserProperty(Property key, std::string value, Operations operation)
      : UserProperty(std::string(rawValue(key)), std::move(value), operation) {}
};

/// A user property on one of the service's shop fields.
class EcommerceUserProperty : public UserProperty {
 public:
  enum class Property {
    cartAmount,
    viewedProducts,
    cartItems,
    lastOrderStatus,
    lastPayment,
    revenue,
    profit,
    group,
    discount,
    ordersCount,
    orderedItems,
    orderedCategories,
    viewedCategories,
  };
  static std::string_view rawValue(Property key);
  static std::optional<Property> propertyFromRawValue(std::string_view text);

  EcommerceUserProperty(Property key, std::string value, Operations operation)
      : UserProperty(std::string(rawValue(key)), std::move(value), operation) {}
};

}  // namespace wombat

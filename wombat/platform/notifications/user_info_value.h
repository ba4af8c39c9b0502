#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace wombat::notifications {

/// A value of a notification's user information, shaped like JSON. A boolean is its own kind,
/// never a number.
class UserInfoValue {
 public:
  enum class Kind { null, bool_, int_, double_, string, array, dictionary };
  using Array = std::vector<UserInfoValue>;
  using Dictionary = std::map<std::string, UserInfoValue>;

  UserInfoValue() = default;
  UserInfoValue(std::nullptr_t) {}
  UserInfoValue(bool value) : value_(value) {}
  UserInfoValue(int value) : value_(std::int64_t{value}) {}
  UserInfoValue(std::int64_t value) : value_(value) {}
  UserInfoValue(double value) : value_(value) {}
  UserInfoValue(std::string value) : value_(std::move(value)) {}
  UserInfoValue(const char* value) : value_(std::string(value)) {}
  UserInfoValue(Array value) : value_(std::move(value)) {}
  UserInfoValue(Dictionary value) : value_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool isNull() const { return kind() == Kind::null; }

  /// The value when it is of that kind, else null.
  const bool* asBool() const { return std::get_if<bool>(&value_); }
  const std::int64_t* asInt() const { return std::get_if<std::int64_t>(&value_); }
  const double* asDouble() const { return std::get_if<double>(&value_); }
  const std::string* asString() const { return std::get_if<std::string>(&value_); }
  const Array* asArray() const { return std::get_if<Array>(&value_); }
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&value_); }

  friend bool operator==(const UserInfoValue&, const UserInfoValue&) = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Dictionary> value_;
};

/// The user information of a notification: text keys to values.
using UserInfo = UserInfoValue::Dictionary;

/// The text under `key`, or null when absent or not a text.
inline const std::string* stringValue(const UserInfo& info, const std::string& key) {
  auto it = info.find(key);
  return it == info.end() ? nullptr : it->second.asString();
}

}  // namespace wombat::notifications

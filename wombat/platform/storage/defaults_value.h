#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wombat::storage {

class Value;
/// An ordered list of stored values.
using Array = std::vector<Value>;
/// Stored values by key; also the content of a whole suite.
using Dictionary = std::map<std::string, Value>;

/// One value kept in user defaults: text, boolean, integer, floating point, array or dictionary.
/// Reading gives back the kind that was stored, so a caller can tell a wrong kind from a value.
class Value {
 public:
  enum class Kind { string, bool_, integer, double_, array, dictionary };

  Value() : data_(std::string()) {}
  Value(std::string text) : data_(std::move(text)) {}
  Value(const char* text) : data_(std::string(text)) {}
  Value(bool flag) : data_(flag) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Value(T number) : data_(static_cast<std::int64_t>(number)) {}
  Value(double number) : data_(number) {}
  Value(Array items) : data_(std::move(items)) {}
  Value(Dictionary members) : data_(std::move(members)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }

  /// The payload when the value is of that kind, else null.
  const std::string* asString() const { return std::get_if<std::string>(&data_); }
  const bool* asBool() const { return std::get_if<bool>(&data_); }
  const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&data_); }
  const double* asDouble() const { return std::get_if<double>(&data_); }
  const Array* asArray() const { return std::get_if<Array>(&data_); }
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&data_); }

  /// The elements when this is an array whose every element is text; else none.
  std::optional<std::vector<std::string>> asStringArray() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::string, bool, std::int64_t, double, Array, Dictionary> data_;
};

/// An array value made of texts.
Value stringArray(const std::vector<std::string>& texts);

}  // namespace wombat::storage

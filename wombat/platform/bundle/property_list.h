#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wombat::bundle {

/// One value of a property list (a bundle's Info.plist), of any of the property-list types.
class PlistValue {
 public:
  using Array = std::vector<PlistValue>;
  using Dictionary = std::map<std::string, PlistValue>;
  using Date = std::chrono::system_clock::time_point;
  using Data = std::vector<std::uint8_t>;
  enum class Kind { string, integer, real, boolean, date, data, array, dictionary };

  PlistValue() : value_(std::string()) {}
  PlistValue(std::string text) : value_(std::move(text)) {}
  PlistValue(const char* text) : value_(std::string(text)) {}
  PlistValue(std::int64_t number) : value_(number) {}
  PlistValue(double number) : value_(number) {}
  PlistValue(bool flag) : value_(flag) {}
  PlistValue(Date date) : value_(date) {}
  PlistValue(Data data) : value_(std::move(data)) {}
  PlistValue(Array array) : value_(std::move(array)) {}
  PlistValue(Dictionary dictionary) : value_(std::move(dictionary)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  const std::string* asString() const { return std::get_if<std::string>(&value_); }
  const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&value_); }
  const double* asReal() const { return std::get_if<double>(&value_); }
  const bool* asBoolean() const { return std::get_if<bool>(&value_); }
  const Date* asDate() const { return std::get_if<Date>(&value_); }
  const Data* asData() const { return std::get_if<Data>(&value_); }
  const Array* asArray() const { return std::get_if<Array>(&value_); }
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&value_); }

  bool operator==(const PlistValue&) const = default;

 private:
  std::variant<std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary> value_;
};

/// Reads a property list in XML or binary form; absent when the bytes are neither, or nest
/// deeper than the reader allows.
std::optional<PlistValue> readPropertyList(std::string_view bytes);

/// Reads the property list in the file at `path`; absent when it cannot be read or parsed.
std::optional<PlistValue> readPropertyListFile(const std::string& path);

}  // namespace wombat::bundle

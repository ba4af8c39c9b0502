#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wombat::http {

class ParameterValue;

/// Request parameters: text keys, kept in ascending key order (byte by byte, which for UTF-8
/// is code-point order), to values of any of the kinds of `ParameterValue`.
using Parameters = std::map<std::string, ParameterValue>;

/// One parameter value: text, integer, floating-point number, boolean, array or dictionary.
class ParameterValue {
 public:
  using Array = std::vector<ParameterValue>;
  using Dictionary = std::vector<std::pair<std::string, ParameterValue>>;
  using Storage = std::variant<std::string, std::int64_t, double, bool, Array, Dictionary>;

  ParameterValue() : value_(std::string()) {}
  ParameterValue(const char* text) : value_(std::string(text)) {}
  ParameterValue(std::string text) : value_(std::move(text)) {}
  ParameterValue(std::string_view text) : value_(std::string(text)) {}
  ParameterValue(int number) : value_(static_cast<std::int64_t>(number)) {}
  ParameterValue(std::int64_t number) : value_(number) {}
  ParameterValue(double number) : value_(number) {}
  ParameterValue(bool flag) : value_(flag) {}
  ParameterValue(Array values) : value_(std::move(values)) {}
  ParameterValue(Dictionary members) : value_(std::move(members)) {}

  const Storage& storage() const { return value_; }
  const std::string* text() const { return std::get_if<std::string>(&value_); }
  bool operator==(const ParameterValue& other) const { return value_ == other.value_; }

 private:
  Storage value_;
};

/// Where form-encoded parameters go.
struct FormEncoding {
  enum class Destination { query, body, byMethod };
  Destination destination = Destination::byMethod;

  static FormEncoding query() { return {Destination::query}; }
  static FormEncoding body() { return {Destination::body}; }
  static FormEncoding byMethod() { return {Destination::byMethod}; }
  bool operator==(const FormEncoding&) const = default;
};

/// The content type a form body is sent with, unless the request names its own.
inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded; charset=utf-8";

/// The "key=value" pairs of `parameters` joined by "&": keys in ascending order, booleans as
/// 1 and 0, arrays as repeated "key[]", dictionaries as "key[member]" (nested alike), keys and
/// values percent-encoded with the form set. No value when a key or value is not UTF-8.
std::optional<std::string> formEncode(const Parameters& parameters);

}  // namespace wombat::http

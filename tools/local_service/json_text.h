#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wombat::local_service {

// A small JSON document that the stand-in writes into its answers; members keep their order.
class Json {
 public:
  using Member = std::pair<std::string, Json>;
  struct Null {};

  Json() : value_(Null{}) {}
  Json(std::nullptr_t) : value_(Null{}) {}
  Json(bool value) : value_(value) {}
  Json(int value) : value_(static_cast<int64_t>(value)) {}
  Json(int64_t value) : value_(value) {}
  Json(double value) : value_(value) {}
  Json(const char* value) : value_(std::string(value)) {}
  Json(std::string value) : value_(std::move(value)) {}
  Json(std::string_view value) : value_(std::string(value)) {}

  static Json object(std::vector<Member> members = {});
  static Json array(std::vector<Json> elements = {});
  // JSON text written as it is; the caller makes sure it is valid JSON.
  static Json raw(std::string jsonText);
  // Whether the text is one well-formed JSON value.
  static bool isValid(std::string_view text);

  bool isObject() const { return std::holds_alternative<std::vector<Member>>(value_); }
  bool isArray() const { return std::holds_alternative<std::vector<Json>>(value_); }

  // Sets (or replaces) a member of an object.
  Json& set(std::string key, Json value);
  // Appends an element to an array.
  Json& push(Json value);
  // The member under `key`, or nullptr (objects only).
  const Json* find(std::string_view key) const;

  // Compact JSON text, strings in the library's own output form (see appendJsonString).
  std::string dump() const;
  // Appends the same text to `out`.
  void appendTo(std::string& out) const;

 private:
  struct Raw {
    std::string text;
  };
  std::variant<Null, bool, int64_t, double, std::string, std::vector<Json>, std::vector<Member>, Raw> value_;
};

}  // namespace wombat::local_service

#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "wombat/platform/json/decoded.h"

namespace wombat {

class Model;
class JsonObject;
class JsonValue;

/// The elements of a JSON array held in a `JsonValue`.
using JsonArray = std::vector<JsonValue>;

/// Any JSON value whose shape the library does not fix, with value semantics. Objects and arrays
/// are shared between copies and copied only when a shared one is changed, so handing a member on
/// costs a reference count, not a deep copy.
class JsonValue {
 public:
  /// The alternatives, in the order of their tags.
  enum class Kind : std::uint8_t { string, int_, int64, double_, bool_, object, array, model, empty };

  /// The `empty` alternative (what JSON null decodes to).
  JsonValue() : v_(std::in_place_index<8>) {}

  static JsonValue string(std::string text) { return JsonValue(std::in_place_index<0>, std::move(text)); }
  static JsonValue int_(std::int64_t number) { return JsonValue(std::in_place_index<1>, number); }
  static JsonValue int64(std::int64_t number) { return JsonValue(std::in_place_index<2>, Int64{number}); }
  static JsonValue double_(double number) { return JsonValue(std::in_place_index<3>, number); }
  static JsonValue bool_(bool flag) { return JsonValue(std::in_place_index<4>, flag); }
  static JsonValue object(JsonObject members);
  static JsonValue sharedObject(std::shared_ptr<JsonObject> members);
  /// An object of one member, `key` holding `value`.
  static JsonValue objectWith(std::string key, JsonValue value);
  static JsonValue array(JsonArray elements);
  static JsonValue sharedArray(std::shared_ptr<JsonArray> elements);
  static JsonValue model(std::shared_ptr<Model> record);
  static JsonValue empty() { return JsonValue(); }

  /// Parses one JSON text (UTF-8). Numbers with a whole value inside the signed 64-bit range
  /// become `int` (42, 42.0 and 4.2e1 alike), every other number `double`; null becomes `empty`.
  /// Fails on malformed JSON, invalid UTF-8 and nesting deeper than `kMaxDepth`.
  static Decoded<JsonValue> parse(std::string_view text);

  /// The deepest nesting of arrays and objects that parsing and encoding accept.
  static constexpr std::size_t kMaxDepth = 512;

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isString() const { return kind() == Kind::string; }
  bool isObject() const { return kind() == Kind::object; }
  bool isArray() const { return kind() == Kind::array; }
  /// True for the `empty` alternative.
  bool isEmpty() const { return kind() == Kind::empty; }

  /// The payload of the alternative, or null / absent for any other alternative.
  const std::string* ifString() const { return std::get_if<0>(&v_); }
  /// The number of an `int` or `int64`.
  std::optional<std::int64_t> ifInteger() const;
  /// The number of a `double`, `int` or `int64`, as a double.
  std::optional<double> ifNumber() const;
  /// The number of a `double` alone.
  std::optional<double> ifDouble() const;
  std::optional<bool> ifBool() const;
  const JsonObject* ifObject() const;
  const JsonArray* ifArray() const;
  const std::shared_ptr<Model>* ifModel() const { return std::get_if<7>(&v_); }

  /// The object's members for changing; copies them first when another value shares them.
  /// Null when the value is not an object.
  JsonObject* mutableObject();
  /// The array's elements for changing (copied first when shared); null when not an array.
  JsonArray* mutableArray();

  /// The element at `index` of an array; absent when not an array or the index is out of range.
  std::optional<JsonValue> getItemFromArray(std::int64_t index) const;
  /// The `asStringValue()` of the member `key` of an object; absent when not an object, when no
  /// such member exists or when the member holds nothing.
  std::optional<std::string> getString(std::string_view key) const;
  /// The value as plain text: a string unchanged, an `int` in decimal, a `double` in its shortest
  /// form (3.0, 0.25), a bool as true/false, an object as compact JSON, `empty` as "".
  /// Absent for `int64`, `array`, `model`, and for an object that cannot be encoded.
  std::optional<std::string> asStringValue() const;
  /// The whole value as compact JSON text; absent when it cannot be encoded (a non-finite double).
  std::optional<std::string> asString() const;
  /// On an object: sets the member `key` (replacing or adding it); an absent `value` is stored as a
  /// member that holds nothing. Does nothing on any other alternative.
  void append(std::string key, std::optional<JsonValue> value);

  /// Deep equality: same alternative and same payload; objects compare as maps, models by identity.
  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  struct Int64 {
    std::int64_t value;
  };
  using Storage = std::variant<std::string, std::int64_t, Int64, double, bool, std::shared_ptr<JsonObject>,
                               std::shared_ptr<JsonArray>, std::shared_ptr<Model>, std::monostate>;

  template <std::size_t I, class... A>
  explicit JsonValue(std::in_place_index_t<I> tag, A&&... args) : v_(tag, std::forward<A>(args)...) {}

  Storage v_;
};

/// The members of a JSON object: text keys to an optional `JsonValue` (a member may be present and
/// hold nothing), kept in the order they were added, each key at most once.
class JsonObject {
 public:
  using Member = std::pair<std::string, std::optional<JsonValue>>;
  using const_iterator = std::vector<Member>::const_iterator;

  JsonObject() = default;
  JsonObject(std::initializer_list<Member> members);

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  const Member& at(std::size_t index) const { return members_[index]; }

  /// The member `key`, or null when the object has no such member.
  const std::optional<JsonValue>* find(std::string_view key) const;
  /// Like `find`, but starts looking at `hint` (a member index) and wraps around; readers that ask
  /// for members in the order the writer wrote them find each at the first try.
  const std::optional<JsonValue>* find(std::string_view key, std::size_t& hint) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  /// Sets the member `key`, replacing its value in place or adding it at the end.
  void set(std::string key, std::optional<JsonValue> value);
  /// Removes the member `key`; returns whether it existed.
  bool remove(std::string_view key);
  void reserve(std::size_t n) { members_.reserve(n); }

  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  friend class JsonParser;
  std::vector<Member> members_;
};

inline JsonValue JsonValue::object(JsonObject members) {
  return JsonValue(std::in_place_index<5>, std::make_shared<JsonObject>(std::move(members)));
}
inline JsonValue JsonValue::objectWith(std::string key, JsonValue value) {
  return object(JsonObject{{std::move(key), std::move(value)}});
}
inline JsonValue JsonValue::sharedObject(std::shared_ptr<JsonObject> members) {
  if (!members) members = std::make_shared<JsonObject>();
  return JsonValue(std::in_place_index<5>, std::move(members));
}
inline JsonValue JsonValue::array(JsonArray elements) {
  return JsonValue(std::in_place_index<6>, std::make_shared<JsonArray>(std::move(elements)));
}
inline JsonValue JsonValue::sharedArray(std::shared_ptr<JsonArray> elements) {
  if (!elements) elements = std::make_shared<JsonArray>();
  return JsonValue(std::in_place_index<6>, std::move(elements));
}
inline const JsonObject* JsonValue::ifObject() const {
  auto p = std::get_if<5>(&v_);
  return p ? p->get() : nullptr;
}
inline const JsonArray* JsonValue::ifArray() const {
  auto p = std::get_if<6>(&v_);
  return p ? p->get() : nullptr;
}

}  // namespace wombat

#pragma once

// The one toolkit with which records read themselves from, and write themselves as, JsonValue.
//
// Reading: `ObjectReader` opens an object and reads members in one of three modes, so that a
// record's decoder reads like the table of its members:
//   required(key, field)          missing, null or of another type fails the record
//   optional(key, field)          missing or null leaves the std::optional absent; another type fails
//   lenient(key, field[, dflt])   any failure leaves the default (or absent)
// The first failure sticks: later reads do nothing, and `finish` returns that error.
// Writing: `ObjectBuilder` adds members in order; an absent std::optional is written as null.
//
// A type takes part when it has `static Decoded<T> decode(const JsonValue&)` (a value record) or
// `static Decoded<std::shared_ptr<T>> decode(const JsonValue&)` (a shared record), and
// `JsonValue encode() const`. Strings, 64-bit integers, doubles, booleans, JsonValue,
// std::optional, std::vector and std::shared_ptr of those are built in.

#include <concepts>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wombat/model/coding_keys.h"
#include "wombat/model/decoded.h"
#include "wombat/model/json_value.h"

namespace wombat {

/// A member key: the raw value of a `CodingKeys` case or any other text.
struct JsonKey {
  JsonKey(CodingKeys key) : text(rawValue(key)) {}  // NOLINT: implicit by design
  JsonKey(std::string_view key) : text(key) {}      // NOLINT
  JsonKey(const char* key) : text(key) {}           // NOLINT
  std::string_view text;
};

template <class T>
concept ValueRecord = requires(const JsonValue& v) {
  { T::decode(v) } -> std::same_as<Decoded<T>>;
};
template <class T>
concept SharedRecord = requires(const JsonValue& v) {
  { T::decode(v) } -> std::same_as<Decoded<std::shared_ptr<T>>>;
};
template <class T>
concept EncodableRecord = requires(const T& t) {
  { t.encode() } -> std::same_as<JsonValue>;
};

namespace json_coding_detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
const char* typeName() {
  if constexpr (std::is_same_v<T, std::string>) {
    return "a string";
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return "a 64-bit integer";
  } else if constexpr (std::is_same_v<T, double>) {
    return "a number";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "a boolean";
  } else if constexpr (IsVector<T>::value) {
    return "an array";
  } else {
    return "an object";
  }
}
}  // namespace json_coding_detail

/// Reads `value` as a `T` into `out`; on failure fills `error` and returns false.
template <class T>
bool decodeInto(const JsonValue& value, T& out, DecodeError& error) {
  using namespace json_coding_detail;
  if constexpr (std::is_same_v<T, JsonValue>) {
    out = value;
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (value.isEmpty()) {
      out.reset();
      return true;
    }
    typename T::value_type inner{};
    if (!decodeInto(value, inner, error)) return false;
    out = std::move(inner);
    return true;
  } else {
    if (value.isEmpty()) {
      error = DecodeError::valueNotFound(typeName<T>());
      return false;
    }
    if constexpr (std::is_same_v<T, std::string>) {
      const std::string* s = value.ifString();
      if (!s) {
        error = DecodeError::typeMismatch("a string");
        return false;
      }
      out = *s;
      return true;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      if (auto i = value.ifInteger()) {
        out = *i;
        return true;
      }
      // A double built in code with a whole value reads as an integer, as one parsed from text would.
      if (auto d = value.ifDouble()) {
        constexpr double kTwo63 = 9223372036854775808.0;
        if (std::trunc(*d) == *d && *d >= -kTwo63 && *d < kTwo63) {
          out = static_cast<std::int64_t>(*d);
          return true;
        }
      }
      error = DecodeError::typeMismatch("a 64-bit integer");
      return false;
    } else if constexpr (std::is_same_v<T, double>) {
      if (auto d = value.ifNumber()) {
        out = *d;
        return true;
      }
      error = DecodeError::typeMismatch("a number");
      return false;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (auto b = value.ifBool()) {
        out = *b;
        return true;
      }
      error = DecodeError::typeMismatch("a boolean");
      return false;
    } else if constexpr (IsVector<T>::value) {
      const JsonArray* elements = value.ifArray();
      if (!elements) {
        error = DecodeError::typeMismatch("an array");
        return false;
      }
      T result;
      result.reserve(elements->size());
      for (std::size_t i = 0; i < elements->size(); ++i) {
        typename T::value_type element{};
        if (!decodeInto((*elements)[i], element, error)) {
          error.prefixed("[" + std::to_string(i) + "]");
          return false;
        }
        result.push_back(std::move(element));
      }
      out = std::move(result);
      return true;
    } else if constexpr (IsSharedPtr<T>::value) {
      using Record = typename T::element_type;
      static_assert(SharedRecord<Record>, "a shared record needs static Decoded<std::shared_ptr<T>> decode(const JsonValue&)");
      auto decoded = Record::decode(value);
      if (!decoded) {
        error = decoded.error();
        return false;
      }
      out = std::move(decoded).value();
      return true;
    } else {
      static_assert(ValueRecord<T>, "a record needs static Decoded<T> decode(const JsonValue&)");
      auto decoded = T::decode(value);
      if (!decoded) {
        error = decoded.error();
        return false;
      }
      out = std::move(decoded).value();
      return true;
    }
  }
}

/// Reads `value` as a `T`.
template <class T>
Decoded<T> decodeValue(const JsonValue& value) {
  T out{};
  DecodeError error;
  if (!decodeInto(value, out, error)) return error;
  return out;
}

/// Parses `text` and reads it as a `T`.
template <class T>
Decoded<T> decodeJsonText(std::string_view text) {
  Decoded<JsonValue> parsed = JsonValue::parse(text);
  if (!parsed) return parsed.error();
  return decodeValue<T>(*parsed);
}

/// The JSON form of `value`.
template <class T>
JsonValue encodeValue(const T& value) {
  using namespace json_coding_detail;
  if constexpr (std::is_same_v<T, JsonValue>) {
    return value;
  } else if constexpr (IsOptional<T>::value) {
    return value ? encodeValue(*value) : JsonValue::empty();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return JsonValue::string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return JsonValue::bool_(value);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return JsonValue::int_(value);
  } else if constexpr (std::is_same_v<T, double>) {
    return JsonValue::double_(value);
  } else if constexpr (IsVector<T>::value) {
    JsonArray elements;
    elements.reserve(value.size());
    for (const auto& element : value) elements.push_back(encodeValue(element));
    return JsonValue::array(std::move(elements));
  } else if constexpr (IsSharedPtr<T>::value) {
    return value ? value->encode() : JsonValue::empty();
  } else {
    static_assert(EncodableRecord<T>, "a record needs JsonValue encode() const");
    return value.encode();
  }
}

/// Reads the members of one JSON object into a record's fields (see the top of this file).
class ObjectReader {
 public:
  /// Opens `value`; a value that is not an object fails at once.
  explicit ObjectReader(const JsonValue& value) : object_(value.ifObject()) {
    if (!object_) fail(DecodeError::typeMismatch("an object"));
  }

  bool ok() const { return !failed_; }
  const DecodeError& error() const { return error_; }

  /// The member `key`: null when missing, otherwise the member (which may hold nothing).
  const std::optional<JsonValue>* member(JsonKey key) {
    if (!object_) return nullptr;
    return object_->find(key.text, hint_);
  }
  /// The value of member `key`, or null when it is missing, holds nothing or is JSON null.
  const JsonValue* value(JsonKey key) {
    const std::optional<JsonValue>* m = member(key);
    if (!m || !*m || (*m)->isEmpty()) return nullptr;
    return &**m;
  }

  /// A member that must be present and readable as `T` (a JsonValue field takes null as `empty`).
  template <class T>
  ObjectReader& required(JsonKey key, T& out) {
    if (failed_) return *this;
    const std::optional<JsonValue>* m = member(key);
    if (!m) {
      fail(DecodeError::keyNotFound(), key);
      return *this;
    }
    static const JsonValue kNull;
    DecodeError error;
    if (!decodeInto(*m ? **m : kNull, out, error)) fail(std::move(error), key);
    return *this;
  }

  /// A strict optional member: missing or null leaves `out` absent; any other type that does not
  /// read as `T` fails the record.
  template <class T>
  ObjectReader& optional(JsonKey key, std::optional<T>& out) {
    if (failed_) return *this;
    const JsonValue* v = value(key);
    if (!v) {
      out.reset();
      return *this;
    }
    T inner{};
    DecodeError error;
    if (!decodeInto(*v, inner, error)) {
      fail(std::move(error), key);
      return *this;
    }
    out = std::move(inner);
    return *this;
  }

  /// A lenient member: when it is missing, null or does not read as `T`, `out` becomes `fallback`.
  template <class T, class U>
  ObjectReader& lenient(JsonKey key, T& out, U&& fallback) {
    if (failed_) return *this;
    if (!tryRead(key, out)) out = std::forward<U>(fallback);
    return *this;
  }
  /// A lenient optional member: absent when it is missing, null or does not read as `T`.
  template <class T>
  ObjectReader& lenient(JsonKey key, std::optional<T>& out) {
    if (failed_) return *this;
    T inner{};
    if (tryRead(key, inner)) {
      out = std::move(inner);
    } else {
      out.reset();
    }
    return *this;
  }

  /// A required member that is itself an object: `read(ObjectReader&)` reads its members, and
  /// their failure fails this record with the path of the member in front.
  template <class F>
  ObjectReader& nested(JsonKey key, F&& read) {
    if (failed_) return *this;
    const std::optional<JsonValue>* m = member(key);
    if (!m) {
      fail(DecodeError::keyNotFound(), key);
      return *this;
    }
    static const JsonValue kNull;
    ObjectReader inner(*m ? **m : kNull);
    if (inner.ok()) read(inner);
    if (!inner.ok()) fail(inner.error(), key);
    return *this;
  }

  /// Reads member `key` as `T` into `out` when it is present, not null and of the right type;
  /// returns whether it did. Never fails the record.
  template <class T>
  bool tryRead(JsonKey key, T& out) {
    const JsonValue* v = value(key);
    if (!v) return false;
    T candidate{};
    DecodeError ignored;
    if (!decodeInto(*v, candidate, ignored)) return false;
    out = std::move(candidate);
    return true;
  }

  /// Fails the record with `error` at member `key` (for checks the modes do not cover).
  void fail(DecodeError error, JsonKey key) {
    if (failed_) return;
    error.prefixed(key.text);
    fail(std::move(error));
  }
  void fail(DecodeError error) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(error);
  }

  /// `record` when every read succeeded, else the first error.
  template <class T>
  Decoded<T> finish(T record) {
    if (failed_) return error_;
    return Decoded<T>(std::move(record));
  }

 private:
  const JsonObject* object_;
  std::size_t hint_ = 0;
  bool failed_ = false;
  DecodeError error_;
};

/// Builds a record's JSON object member by member, in order.
class ObjectBuilder {
 public:
  explicit ObjectBuilder(std::size_t capacity = 0) { object_.reserve(capacity); }

  /// Adds member `key` with the JSON form of `value` (an absent std::optional as null).
  template <class T>
  ObjectBuilder& add(JsonKey key, const T& value) {
    object_.set(std::string(key.text), encodeValue(value));
    return *this;
  }

  /// The object; the builder is left empty.
  JsonValue build() { return JsonValue::object(std::move(object_)); }
  JsonObject& object() { return object_; }

 private:
  JsonObject object_;
};

}  // namespace wombat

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
// A type takes part when it has `static Decoded<T> decode(const JsonNode&)` (a value record) or
// `static Decoded<std::shared_ptr<T>> decode(const JsonNode&)` (a shared record), and
// `JsonValue encode() const`. A `JsonNode` views a `JsonValue` (it converts implicitly) or a node
// of parsed text, so `decodeJsonText` reads records straight from the parser's document. Strings, 64-bit integers,
// doubles, booleans, JsonValue, std::optional, std::vector and std::shared_ptr of those are built in.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// An enumeration whose cases are member keys: `rawValue(key)` (found by argument-dependent
/// lookup) gives the key's text, which must outlive the read or write that uses it.
template <class E>
concept KeyEnum = std::is_enum_v<E> && requires(E key) {
  { rawValue(key) } -> std::convertible_to<std::string_view>;
};

/// A member key: the raw value of a key enumeration's case, or any other text.
struct JsonKey {
  template <KeyEnum E>
  JsonKey(E key) : text(rawValue(key)) {}       // NOLINT: implicit by design
  JsonKey(std::string_view key) : text(key) {}  // NOLINT
  JsonKey(const char* key) : text(key) {}       // NOLINT
  std::string_view text;
};

template <class T>
concept NodeValueRecord = requires(const JsonNode& v) {
  { T::decode(v) } -> std::same_as<Decoded<T>>;
};
template <class T>
concept NodeSharedRecord = requires(const JsonNode& v) {
  { T::decode(v) } -> std::same_as<Decoded<std::shared_ptr<T>>>;
};
// Records that read only from a JsonValue also take part; a parsed node is converted for them.
template <class T>
concept ValueRecord = NodeValueRecord<T> || requires(const JsonValue& v) {
  { T::decode(v) } -> std::same_as<Decoded<T>>;
};
template <class T>
concept SharedRecord = NodeSharedRecord<T> || requires(const JsonValue& v) {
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

/// Reads `node` as a `T` into `out`; on failure fills `error` and returns false.
template <class T>
bool decodeInto(const JsonNode& node, T& out, DecodeError& error) {
  using namespace json_coding_detail;
  if constexpr (std::is_same_v<T, JsonValue>) {
    out = node.toValue();
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (node.isNull()) {
      out.reset();
      return true;
    }
    typename T::value_type inner{};
    if (!decodeInto(node, inner, error)) return false;
    out = std::move(inner);
    return true;
  } else {
    if (node.isNull()) {
      error = DecodeError::valueNotFound(typeName<T>());
      return false;
    }
    if constexpr (std::is_same_v<T, std::string>) {
      auto s = node.string();
      if (!s) {
        error = DecodeError::typeMismatch("a string");
        return false;
      }
      out.assign(s->data(), s->size());
      return true;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      auto i = node.integer();
      if (!i) {
        error = DecodeError::typeMismatch("a 64-bit integer");
        return false;
      }
      out = *i;
      return true;
    } else if constexpr (std::is_same_v<T, double>) {
      auto d = node.number();
      if (!d) {
        error = DecodeError::typeMismatch("a number");
        return false;
      }
      out = *d;
      return true;
    } else if constexpr (std::is_same_v<T, bool>) {
      auto b = node.boolean();
      if (!b) {
        error = DecodeError::typeMismatch("a boolean");
        return false;
      }
      out = *b;
      return true;
    } else if constexpr (IsVector<T>::value) {
      if (!node.isArray()) {
        error = DecodeError::typeMismatch("an array");
        return false;
      }
      T result;
      result.reserve(node.size());
      bool ok = true;
      node.forEachElement([&](const JsonNode& child) {
        typename T::value_type element{};
        if (!decodeInto(child, element, error)) {
          std::string segment(1, '[');
          segment.append(std::to_string(result.size())).push_back(']');
          error.prefixed(segment);
          ok = false;
          return false;
        }
        result.push_back(std::move(element));
        return true;
      });
      if (!ok) return false;
      out = std::move(result);
      return true;
    } else if constexpr (IsSharedPtr<T>::value) {
      using Record = typename T::element_type;
      static_assert(SharedRecord<Record>,
                    "a shared record needs static Decoded<std::shared_ptr<T>> decode(const JsonNode&)");
      auto decoded = [&] {
        if constexpr (NodeSharedRecord<Record>) {
          return Record::decode(node);
        } else {
          const JsonValue value = node.toValue();
          return Record::decode(value);
        }
      }();
      if (!decoded) {
        error = decoded.error();
        return false;
      }
      out = std::move(decoded).value();
      return true;
    } else {
      static_assert(ValueRecord<T>, "a record needs static Decoded<T> decode(const JsonNode&)");
      auto decoded = [&] {
        if constexpr (NodeValueRecord<T>) {
          return T::decode(node);
        } else {
          const JsonValue value = node.toValue();
          return T::decode(value);
        }
      }();
      if (!decoded) {
        error = decoded.error();
        return false;
      }
      out = std::move(decoded).value();
      return true;
    }
  }
}

/// Reads `node` (or a `JsonValue`) as a `T`.
template <class T>
Decoded<T> decodeValue(const JsonNode& node) {
  T out{};
  DecodeError error;
  if (!decodeInto(node, out, error)) return error;
  return out;
}

/// Parses `text` and reads it as a `T` straight from the parsed document.
template <class T>
Decoded<T> decodeJsonText(std::string_view text) {
  T out{};
  DecodeError error;
  bool ok = false;
  if (!JsonNode::parse(
          text, [&](const JsonNode& root) { ok = decodeInto(root, out, error); }, error))
    return error;
  if (!ok) return error;
  return out;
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
  /// Opens `node`; a value that is not an object fails at once.
  explicit ObjectReader(const JsonNode& node) {
    if (!node.isObject()) {
      fail(DecodeError::typeMismatch("an object"));
      return;
    }
    node.forEachMember([this](std::string_view key, const JsonNode& value) { add(key, value); });
  }
  ObjectReader(const ObjectReader&) = delete;
  ObjectReader& operator=(const ObjectReader&) = delete;

  bool ok() const { return !failed_; }
  const DecodeError& error() const { return error_; }

  /// The member `key` when present (JSON null, or a member that holds nothing, as a null node).
  std::optional<JsonNode> member(JsonKey key) {
    const std::size_t n = count_;
    if (n == 0) return std::nullopt;
    if (!index_.empty()) {
      auto it = index_.find(key.text);
      if (it == index_.end()) return std::nullopt;
      return entry(it->second).node;
    }
    std::size_t i = hint_ < n ? hint_ : 0;
    for (std::size_t step = 0; step < n; ++step) {
      const Entry& e = entry(i);
      if (e.key == key.text) {
        hint_ = i + 1;
        return e.node;
      }
      if (++i == n) i = 0;
    }
    return std::nullopt;
  }
  /// The member `key` when present and not null.
  std::optional<JsonNode> value(JsonKey key) {
    auto m = member(key);
    if (!m || m->isNull()) return std::nullopt;
    return m;
  }

  /// A member that must be present and readable as `T` (a JsonValue field takes null as `empty`).
  template <class T>
  ObjectReader& required(JsonKey key, T& out) {
    if (failed_) return *this;
    auto m = member(key);
    if (!m) {
      fail(DecodeError::keyNotFound(), key);
      return *this;
    }
    DecodeError error;
    if (!decodeInto(*m, out, error)) fail(std::move(error), key);
    return *this;
  }

  /// A strict optional member: missing or null leaves `out` absent; any other type that does not
  /// read as `T` fails the record.
  template <class T>
  ObjectReader& optional(JsonKey key, std::optional<T>& out) {
    if (failed_) return *this;
    auto v = value(key);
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
    auto m = member(key);
    if (!m) {
      fail(DecodeError::keyNotFound(), key);
      return *this;
    }
    ObjectReader inner(*m);
    if (inner.ok()) read(inner);
    if (!inner.ok()) fail(inner.error(), key);
    return *this;
  }

  /// Reads member `key` as `T` into `out` when it is present, not null and of the right type;
  /// returns whether it did. Never fails the record.
  template <class T>
  bool tryRead(JsonKey key, T& out) {
    auto v = value(key);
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
  struct Entry {
    std::string_view key;
    JsonNode node;
  };
  static constexpr std::size_t kInline = 20;

  const Entry& entry(std::size_t i) const { return i < kInline ? inline_[i] : overflow_[i - kInline]; }
  Entry& entry(std::size_t i) { return i < kInline ? inline_[i] : overflow_[i - kInline]; }

  // A key that appears twice keeps its first place and its last value, as in a parsed JsonValue.
  // Large objects get a hash index so that a huge reply cannot make this quadratic.
  void add(std::string_view key, const JsonNode& node) {
    if (count_ < kInline) {
      for (std::size_t i = 0; i < count_; ++i) {
        if (inline_[i].key == key) {
          inline_[i].node = node;
          return;
        }
      }
      inline_[count_++] = Entry{key, node};
      return;
    }
    if (index_.empty()) {
      for (std::size_t i = 0; i < count_; ++i) index_.emplace(entry(i).key, i);
    }
    auto [it, added] = index_.emplace(key, count_);
    if (!added) {
      entry(it->second).node = node;
      return;
    }
    overflow_.push_back(Entry{key, node});
    ++count_;
  }

  Entry inline_[kInline];
  std::vector<Entry> overflow_;
  std::unordered_map<std::string_view, std::size_t> index_;
  std::size_t count_ = 0;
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

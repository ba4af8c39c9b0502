#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// A read-only view of one JSON value that records decode from: either a `JsonValue` or a node of
/// a freshly parsed text (read in place, without building a `JsonValue` tree first). Valid only
/// while what it views is alive; decoders never keep one.
class JsonNode {
 public:
  enum class Kind : std::uint8_t { null, string, integer, double_, bool_, object, array, model };

  /// JSON null.
  JsonNode() : value_(nullptr), source_(Source::none) {}
  /// Views `value` (which must outlive the node). `empty` reads as null.
  JsonNode(const JsonValue& value) : value_(&value), source_(Source::value) {}  // NOLINT: implicit by design

  Kind kind() const;
  bool isNull() const { return kind() == Kind::null; }
  bool isObject() const { return kind() == Kind::object; }
  bool isArray() const { return kind() == Kind::array; }

  /// The text of a string.
  std::optional<std::string_view> string() const;
  /// A number with a whole value inside the signed 64-bit range.
  std::optional<std::int64_t> integer() const;
  /// Any number, as a double.
  std::optional<double> number() const;
  std::optional<bool> boolean() const;

  /// The element at `index` of an array; absent when not an array or out of range.
  std::optional<JsonNode> element(std::size_t index) const;

  /// Calls `f(key, node)` for every member of an object, in order (nothing for other kinds).
  /// A member that holds nothing is handed on as null.
  template <class F>
  void forEachMember(F&& f) const {
    visitMembers(&f, [](void* ctx, std::string_view key, const JsonNode& node) { (*static_cast<F*>(ctx))(key, node); });
  }
  /// Calls `f(node)` for every element of an array while it returns true.
  template <class F>
  void forEachElement(F&& f) const {
    visitElements(&f, [](void* ctx, const JsonNode& node) { return static_cast<bool>((*static_cast<F*>(ctx))(node)); });
  }
  /// The number of members or elements (0 for other kinds).
  std::size_t size() const;

  /// The viewed value as a `JsonValue` (shares a viewed `JsonValue`'s storage; builds one for a
  /// parsed node).
  JsonValue toValue() const;

  /// Parses `text` and hands its root to `use`, which must not keep the node. False (with `error`
  /// filled) when the text is not well-formed JSON, is not valid UTF-8 or nests deeper than
  /// `JsonValue::kMaxDepth`.
  template <class F>
  static bool parse(std::string_view text, F&& use, DecodeError& error) {
    return parseInto(
        text, &use, [](void* ctx, const JsonNode& root) { (*static_cast<F*>(ctx))(root); }, error);
  }

 private:
  friend struct JsonNodeAccess;
  enum class Source : std::uint8_t { none, value, dom };

  using MemberVisitor = void (*)(void*, std::string_view, const JsonNode&);
  using ElementVisitor = bool (*)(void*, const JsonNode&);
  using RootVisitor = void (*)(void*, const JsonNode&);
  void visitMembers(void* ctx, MemberVisitor visit) const;
  void visitElements(void* ctx, ElementVisitor visit) const;
  static bool parseInto(std::string_view text, void* ctx, RootVisitor use, DecodeError& error);

  union {
    const JsonValue* value_;
    alignas(8) unsigned char dom_[16];  // a simdjson DOM element
  };
  Source source_;
};

}  // namespace wombat

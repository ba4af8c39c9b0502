#include "wombat/platform/storage/plist_codec.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "wombat/platform/bundle/binary_property_list.h"

namespace wombat::storage {
namespace {

// Deeper nesting than this is not something the library writes; refusing it keeps the
// recursive conversion away from the stack limit on a damaged file.
constexpr int kMaxDepth = 256;

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

plist_t toNode(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::string:
      return plist_new_string(value.asString()->c_str());
    case Value::Kind::bool_:
      return plist_new_bool(*value.asBool() ? 1 : 0);
    case Value::Kind::integer:
      return plist_new_uint(static_cast<std::uint64_t>(*value.asInteger()));
    case Value::Kind::double_:
      return plist_new_real(*value.asDouble());
    case Value::Kind::array: {
      plist_t node = plist_new_array();
      for (const Value& item : *value.asArray()) plist_array_append_item(node, toNode(item));
      return node;
    }
    case Value::Kind::dictionary: {
      plist_t node = plist_new_dict();
      for (const auto& [key, member] : *value.asDictionary()) plist_dict_set_item(node, key.c_str(), toNode(member));
      return node;
    }
  }
  return plist_new_string("");
}

std::string takeString(plist_t node) {
  std::uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  return text ? std::string(text, length) : std::string();
}

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// XML has no way to write a NUL, and libplist would cut the text at it; such content is refused.
bool writable(const Value& value) {
  if (const std::string* text = value.asString()) return !holdsNul(*text);
  if (const Array* items = value.asArray()) {
    for (const Value& item : *items) {
      if (!writable(item)) return false;
    }
  }
  if (const Dictionary* members = value.asDictionary()) {
    for (const auto& [key, member] : *members) {
      if (holdsNul(key) || !writable(member)) return false;
    }
  }
  return true;
}

// None for a kind defaults do not hold; `damaged` is set for text holding a NUL, which the
// library never writes.
std::optional<Value> fromBundleValue(const bundle::PlistValue& node, bool& damaged) {
  using Kind = bundle::PlistValue::Kind;
  switch (node.kind()) {
    case Kind::string:
      if (holdsNul(*node.asString())) damaged = true;
      return Value(*node.asString());
    case Kind::integer:
      return Value(*node.asInteger());
    case Kind::real:
      return Value(*node.asReal());
    case Kind::boolean:
      return Value(*node.asBoolean());
    case Kind::array: {
      Array items;
      for (const bundle::PlistValue& item : *node.asArray()) {
        if (std::optional<Value> value = fromBundleValue(item, damaged)) items.push_back(std::move(*value));
      }
      return Value(std::move(items));
    }
    case Kind::dictionary: {
      Dictionary members;
      for (const auto& [key, member] : *node.asDictionary()) {
        if (holdsNul(key)) damaged = true;
        if (std::optional<Value> value = fromBundleValue(member, damaged))
          members.insert_or_assign(key, std::move(*value));
      }
      // Built in place: GCC 12 takes a moved-from temporary's variant for one that may hold any
      // alternative and warns of uninitialised members in its destructor.
      return std::optional<Value>(std::in_place, std::move(members));
    }
    case Kind::date:
    case Kind::data:
      return std::nullopt;
  }
  return std::nullopt;
}

// None for a kind defaults do not hold, or for nesting beyond the limit (`tooDeep` is then set).
std::optional<Value> fromNode(plist_t node, int depth, bool& tooDeep) {
  if (depth > kMaxDepth) {
    tooDeep = true;
    return std::nullopt;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_STRING:
      return Value(takeString(node));
    case PLIST_BOOLEAN: {
      std::uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return Value(flag != 0);
    }
    case PLIST_UINT: {
      std::uint64_t number = 0;
      plist_get_uint_val(node, &number);
      return Value(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      return Value(number);
    }
    case PLIST_ARRAY: {
      Array items;
      const std::uint32_t count = plist_array_get_size(node);
      for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<Value> item = fromNode(plist_array_get_item(node, i), depth + 1, tooDeep);
        if (tooDeep) return std::nullopt;
        if (item) items.push_back(std::move(*item));
      }
      return Value(std::move(items));
    }
    case PLIST_DICT: {
      Dictionary members;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      for (;;) {
        char* key = nullptr;
        plist_t member = nullptr;
        plist_dict_next_item(node, iter, &key, &member);
        if (!member) {
          std::free(key);
          break;
        }
        std::optional<Value> value = fromNode(member, depth + 1, tooDeep);
        if (value && key) members.insert_or_assign(key, std::move(*value));
        std::free(key);
        if (tooDeep) break;
      }
      std::free(iter);
      if (tooDeep) return std::nullopt;
      // Built in place, as in fromBundleValue.
      return std::optional<Value>(std::in_place, std::move(members));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> encodePropertyList(const Dictionary& content) {
  if (!writable(Value(content))) return std::nullopt;
  PlistPtr root(toNode(Value(content)));
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
  std::string text = xml ? std::string(xml, length) : std::string();
  plist_to_xml_free(xml);
  return text;
}

std::optional<Dictionary> decodePropertyList(std::string_view bytes) {
  if (bytes.empty() || bytes.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  // Binary lists go to our own strict reader: libplist's aborts the process on a key holding a
  // NUL, before the damaged file could be moved aside.
  if (bundle::looksLikeBinaryPropertyList(bytes)) {
    std::optional<bundle::PlistValue> read = bundle::readBinaryPropertyList(bytes);
    if (!read || !read->asDictionary()) return std::nullopt;
    bool damaged = false;
    std::optional<Value> value = fromBundleValue(*read, damaged);
    if (damaged || !value) return std::nullopt;
    return *value->asDictionary();
  }
  // A raw NUL is no XML; libplist refuses NUL character references itself.
  if (holdsNul(bytes)) return std::nullopt;
  plist_t raw = nullptr;
  plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  PlistPtr root(raw);
  if (!raw || plist_get_node_type(raw) != PLIST_DICT) return std::nullopt;
  bool tooDeep = false;
  std::optional<Value> value = fromNode(raw, 0, tooDeep);
  if (tooDeep || !value || !value->asDictionary()) return std::nullopt;
  return *value->asDictionary();
}

}  // namespace wombat::storage

// Reading parsed JSON: simdjson's DOM, viewed in place by JsonNode or converted into JsonValue.
#include "wombat/platform/json/json_node.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace wombat {

namespace {

using DomElement = simdjson::dom::element;
using Type = simdjson::dom::element_type;

// A `JsonNode` keeps the element as raw bytes and copies it with memcpy, which is defined only for
// trivially copyable types.
static_assert(sizeof(DomElement) <= 16 && std::is_trivially_copyable_v<DomElement>);

// This is 2^63, which a double holds exactly. The largest signed 64-bit integer, 2^63 - 1, has no
// exact double, so the range test must be a strict "less than" against this bound; casting 2^63
// itself to a signed 64-bit integer would be undefined. NaN and the infinities fail the test as
// well.
constexpr double kTwo63 = 9223372036854775808.0;

// A whole number inside the signed 64-bit range is an integer however it is written. A double of
// exactly -2^63 may stand for a literal just below the range, rounded; it stays a double.
bool isWholeInRange(double d) { return std::trunc(d) == d && d > -kTwo63 && d < kTwo63; }

// Copies `text` with ".0" after every integer literal of 19 digits or more (outside strings), so
// that simdjson reads it as a double; none when there is no such literal.
std::optional<std::string> widenLongIntegers(std::string_view text) {
  // The scan copies the text in three states: inside a string, in a number, and everything else.
  // It does not validate; malformed text is copied through and left to the parser to refuse.
  std::string out;
  bool changed = false;
  bool inString = false;
  std::size_t i = 0;
  out.reserve(text.size() + 16);
  while (i < text.size()) {
    const char c = text[i];
    if (inString) {
      out += c;
      // A backslash takes the next character along, so an escaped quote does not end the string
      // and digits after it are still seen as string content.
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        inString = false;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
      ++i;
      continue;
    }
    // The whole literal is consumed in one go. A point or an exponent marks it as not whole, since
    // simdjson already reads such a literal as a double. Signs are passed over without counting as
    // digits.
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i;
      std::size_t digits = 0;
      bool whole = true;
      while (end < text.size()) {
        const char d = text[end];
        if (d >= '0' && d <= '9') {
          ++digits;
        } else if (d == '.' || d == 'e' || d == 'E') {
          whole = false;
        } else if (d != '-' && d != '+') {
          break;
        }
        ++end;
      }
      out.append(text.substr(i, end - i));
      // For example 18446744073709551616, which is 2^64 with 20 digits, becomes
      // 18446744073709551616.0, and -5 stays as it is.
      if (whole && digits >= 19) {
        out += ".0";
        changed = true;
      }
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  // The empty result tells `parseInto` that this step gives no reason to parse again.
  if (!changed) return std::nullopt;
  return out;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code unit of the escape "\uXXXX" at `i` (which points at the backslash); none when there is
// no such escape there.
std::optional<unsigned> escapedCodeUnit(std::string_view text, std::size_t i) {
  // The length is tested before any character is read, so `i` may lie at or past the end of the
  // text, as it can when the caller looks for the second half of a pair.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!isHexDigit(text[k])) return std::nullopt;
    const char c = text[k];
    // Setting bit 0x20 turns an upper case letter into lower case, so `D` and `d` both give 13.
    // The digits D83D accumulate as 13, 216, 3459 and 55357, which is 0xD83D.
    unit = unit * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return unit;
}

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Copies `text` with every escaped surrogate that is not half of an escaped pair written as
// "\uFFFD"; none when there is no such escape. JavaScript's JSON.stringify writes a lone half
// of a split emoji this way, and simdjson refuses it, which would cost the whole text.
std::optional<std::string> replaceLoneSurrogates(std::string_view text) {
  std::string out;
  bool changed = false;
  bool inString = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!inString) {
      inString = c == '"';
      out += c;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      out += c;
      ++i;
      continue;
    }
    // A backslash that is the last character has nothing to escape; it is copied for the parser to
    // refuse.
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      ++i;
      continue;
    }
    const auto unit = escapedCodeUnit(text, i);
    if (!unit || (!isHighSurrogate(*unit) && !isLowSurrogate(*unit))) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (isHighSurrogate(*unit)) {
      const auto next = escapedCodeUnit(text, i + 6);
      if (next && isLowSurrogate(*next)) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    out += "\\uFFFD";
    changed = true;
    i += 6;
  }
  if (!changed) return std::nullopt;
  return out;
}

// One parser per thread, reused (its buffers grow to the largest text seen and stay). A parse
// that starts while the thread's parser still holds a document in use gets a parser of its own.
class ParserLease {
 public:
  // A nested parse happens when a record, while being read, parses text held in one of its
  // members. Reusing the thread's parser there would overwrite the document the outer reader is
  // still walking.
  ParserLease() {
    if (!busy()) {
      busy() = true;
      owned_ = true;
      parser_ = &shared();
    } else {
      local_ = std::make_unique<simdjson::dom::parser>();
      parser_ = local_.get();
    }
  }
  // Only the lease that set the flag clears it. A nested lease must leave it set, because the
  // outer document is still in use.
  ~ParserLease() {
    if (owned_) busy() = false;
  }
  ParserLease(const ParserLease&) = delete;
  ParserLease& operator=(const ParserLease&) = delete;

  // `text` copied into a buffer with the padding simdjson reads past the end; the buffer is kept
  // with the parser and grows only, so repeated parses neither allocate nor fault in pages.
  std::string_view padded(std::string_view text) {
    // The returned view is good until the next call, which reuses or replaces the buffer. `text`
    // must not point into that buffer, as growing frees the old block before the copy is made.
    const std::size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
    Buffer& buffer = local_ ? localBuffer_ : sharedBuffer();
    if (buffer.capacity < needed) {
      buffer.data.reset(new char[needed]);
      buffer.capacity = needed;
    }
    // An empty view may carry a null pointer, which memcpy does not accept even for a length of
    // zero.
    if (!text.empty()) std::memcpy(buffer.data.get(), text.data(), text.size());
    // The buffer may still hold a longer earlier text, so the padding is cleared each time.
    std::memset(buffer.data.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    return {buffer.data.get(), text.size()};
  }

  simdjson::dom::parser* get() {
    // The depth limit is applied on a parser's first use; later calls find it in place and skip
    // the allocation. The 64 KiB is a starting capacity, and simdjson grows it for larger texts.
    // Null means that the allocation failed.
    if (parser_->max_depth() != JsonValue::kMaxDepth &&
        parser_->allocate(64 * 1024, JsonValue::kMaxDepth) != simdjson::SUCCESS) {
      return nullptr;
    }
    return parser_;
  }

 private:
  struct Buffer {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
  };
  static Buffer& sharedBuffer() {
    thread_local Buffer buffer;
    return buffer;
  }
  // The flag, the shared parser and its buffer all belong to the calling thread, so no lock is
  // needed. A lease must therefore end on the thread that created it.
  static bool& busy() {
    thread_local bool flag = false;
    return flag;
  }
  static simdjson::dom::parser& shared() {
    thread_local simdjson::dom::parser parser;
    return parser;
  }

  // Points either to the thread's parser or to `local_`, and owns neither. `local_` is null
  // exactly when the thread's parser is in use, and `padded` picks its buffer by that.
  simdjson::dom::parser* parser_ = nullptr;
  std::unique_ptr<simdjson::dom::parser> local_;
  Buffer localBuffer_;
  bool owned_ = false;
};

}  // namespace

// Moves a DOM element into and out of a node's raw bytes. The element refers to the parser's
// document and does not own it, so such a node is valid only while that document is.
struct JsonNodeAccess {
  static JsonNode fromDom(DomElement e) {
    JsonNode node;
    node.source_ = JsonNode::Source::dom;
    std::memcpy(node.dom_, &e, sizeof e);
    return node;
  }
  // Call this only for a node whose source is `dom`; for others the bytes hold no element. Copying
  // avoids any demand on the alignment of the byte array.
  static DomElement dom(const JsonNode& node) {
    DomElement e;
    std::memcpy(&e, node.dom_, sizeof e);
    return e;
  }
};

// Builds JsonValue trees from simdjson DOM elements.
class JsonParser {
 public:
  // Recurses once per nesting level, which the depth limit set in `ParserLease::get` keeps
  // bounded. The unchecked `value_unsafe` getters are valid here because each one follows the
  // matching type case.
  static JsonValue convert(DomElement e) {
    switch (e.type()) {
      case Type::STRING:
        return JsonValue::string(std::string(e.get_string().value_unsafe()));
      case Type::INT64:
        return JsonValue::int_(e.get_int64().value_unsafe());
      case Type::UINT64:  // only numbers above the signed range arrive here
        return JsonValue::double_(static_cast<double>(e.get_uint64().value_unsafe()));
      case Type::DOUBLE: {
        const double d = e.get_double().value_unsafe();
        // 7.0 and 1e3 become the integers 7 and 1000, while 0.5 and 1e19 stay doubles.
        // `JsonNode::kind` applies the same test, so a parsed node and its converted value agree.
        return isWholeInRange(d) ? JsonValue::int_(static_cast<std::int64_t>(d)) : JsonValue::double_(d);
      }
      case Type::BOOL:
        return JsonValue::bool_(e.get_bool().value_unsafe());
      case Type::NULL_VALUE:
        return JsonValue::empty();
      case Type::ARRAY: {
        simdjson::dom::array source = e.get_array().value_unsafe();
        auto elements = std::make_shared<JsonArray>();
        elements->reserve(source.size());
        for (DomElement child : source) elements->push_back(convert(child));
        return JsonValue::sharedArray(std::move(elements));
      }
      case Type::OBJECT: {
        simdjson::dom::object source = e.get_object().value_unsafe();
        auto members = std::make_shared<JsonObject>();
        members->members_.reserve(source.size());
        for (simdjson::dom::key_value_pair member : source) {
          // Members are appended without looking for an earlier one of the same name; a single
          // pass afterwards settles repeats.
          members->members_.emplace_back(std::string(member.key), convert(member.value));
        }
        removeDuplicateKeys(*members);
        return JsonValue::sharedObject(std::move(members));
      }
    }
    return JsonValue::empty();
  }

 private:
  // A key that appears twice keeps its first place and its last value.
  static void removeDuplicateKeys(JsonObject& object) {
    // Looks for a repeat first and leaves the object untouched when there is none. Up to 16
    // members are compared pairwise, at most 120 comparisons with no allocation; larger objects
    // use a hash set of views, which stay valid because the members do not move during the scan.
    auto& members = object.members_;
    const std::size_t n = members.size();
    if (n < 2) return;
    bool duplicates = false;
    if (n <= 16) {
      for (std::size_t i = 1; i < n && !duplicates; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (members[i].first == members[j].first) {
            duplicates = true;
            break;
          }
        }
      }
    } else {
      std::unordered_map<std::string_view, std::size_t> seen;
      seen.reserve(n);
      for (std::size_t i = 0; i < n && !duplicates; ++i) duplicates = !seen.emplace(members[i].first, i).second;
    }
    if (!duplicates) return;
    std::vector<JsonObject::Member> unique;
    unique.reserve(n);
    // The index owns copies of its keys, since each member is moved away right after it is entered
    // and a view of its key could dangle.
    std::unordered_map<std::string, std::size_t> index;
    for (auto& member : members) {
      auto [it, added] = index.emplace(member.first, unique.size());
      if (added) {
        unique.push_back(std::move(member));
      } else {
        // With {"a":1,"b":2,"a":3} the third member finds `a` at position 0 and replaces its value
        // there, giving a=3, b=2.
        unique[it->second].second = std::move(member.second);
      }
    }
    members = std::move(unique);
  }
};

// On success calls `use` exactly once, before returning; on failure fills `error` and does not
// call it. The lease ends with this function, so the root and nodes or views taken from it must
// not be kept beyond the callback.
bool JsonNode::parseInto(std::string_view text, void* ctx, RootVisitor use, DecodeError& error) {
  ParserLease lease;
  simdjson::dom::parser* parser = lease.get();
  if (!parser) {
    error = DecodeError::invalidJson("out of memory");
    return false;
  }
  DomElement root;
  std::string_view input = lease.padded(text);
  // The `false` tells simdjson not to make its own padded copy, which is correct only because
  // `padded` has already supplied the padding.
  auto code = parser->parse(input.data(), input.size(), false).get(root);
  if (code == simdjson::NUMBER_ERROR || code == simdjson::STRING_ERROR) {
    // simdjson refuses integers beyond 64 bits (read as doubles instead) and escaped lone
    // surrogates (read as U+FFFD instead); the text is mended for both and read again.
    std::optional<std::string> widened = widenLongIntegers(text);
    // The second repair works on the result of the first, because a text may need both while the
    // parser reports just one error. If neither changes anything, the first error stands.
    std::optional<std::string> mended = replaceLoneSurrogates(widened ? std::string_view(*widened) : text);
    if (mended || widened) {
      input = lease.padded(mended ? *mended : *widened);
      code = parser->parse(input.data(), input.size(), false).get(root);
    }
  }
  if (code) {
    error = DecodeError::invalidJson(simdjson::error_message(code));
    return false;
  }
  use(ctx, JsonNodeAccess::fromDom(root));
  return true;
}

// The conversion has to happen inside the callback, while the document is alive; the resulting
// tree holds its own copies of the strings.
Decoded<JsonValue> JsonValue::parse(std::string_view text) {
  JsonValue result;
  DecodeError error;
  if (!JsonNode::parse(
          text, [&](const JsonNode& root) { result = root.toValue(); }, error))
    return error;
  return result;
}

// Classifies without converting. In a parsed document a number above the signed range counts as a
// double and a whole double as an integer, as in `JsonParser::convert`. A double held by a
// JsonValue is reported as a double even when whole, though `integer` still reads it.
JsonNode::Kind JsonNode::kind() const {
  switch (source_) {
    case Source::none:
      return Kind::null;
    case Source::value:
      switch (value_->kind()) {
        case JsonValue::Kind::string:
          return Kind::string;
        case JsonValue::Kind::int_:
        case JsonValue::Kind::int64:
          return Kind::integer;
        case JsonValue::Kind::double_:
          return Kind::double_;
        case JsonValue::Kind::bool_:
          return Kind::bool_;
        case JsonValue::Kind::object:
          return Kind::object;
        case JsonValue::Kind::array:
          return Kind::array;
        case JsonValue::Kind::model:
          return Kind::model;
        case JsonValue::Kind::empty:
          return Kind::null;
      }
      return Kind::null;
    case Source::dom: {
      const DomElement e = JsonNodeAccess::dom(*this);
      switch (e.type()) {
        case Type::STRING:
          return Kind::string;
        case Type::INT64:
          return Kind::integer;
        case Type::UINT64:
          return Kind::double_;
        case Type::DOUBLE:
          return isWholeInRange(e.get_double().value_unsafe()) ? Kind::integer : Kind::double_;
        case Type::BOOL:
          return Kind::bool_;
        case Type::NULL_VALUE:
          return Kind::null;
        case Type::ARRAY:
          return Kind::array;
        case Type::OBJECT:
          return Kind::object;
      }
      return Kind::null;
    }
  }
  return Kind::null;
}

// The view points into the JsonValue or the parser's document, so copy the text if it must outlive
// them.
std::optional<std::string_view> JsonNode::string() const {
  if (source_ == Source::value) {
    if (const std::string* s = value_->ifString()) return std::string_view(*s);
    return std::nullopt;
  }
  if (source_ == Source::dom) {
    const DomElement e = JsonNodeAccess::dom(*this);
    if (e.type() == Type::STRING) return e.get_string().value_unsafe();
  }
  return std::nullopt;
}

std::optional<std::int64_t> JsonNode::integer() const {
  // Holds a double that might still qualify as an integer. A parsed unsigned number is not
  // considered: it lies above the signed range, so 9223372036854775808 yields none.
  std::optional<double> whole;
  if (source_ == Source::value) {
    if (auto i = value_->ifInteger()) return i;
    whole = value_->ifDouble();
  } else if (source_ == Source::dom) {
    const DomElement e = JsonNodeAccess::dom(*this);
    if (e.type() == Type::INT64) return e.get_int64().value_unsafe();
    if (e.type() == Type::DOUBLE) whole = e.get_double().value_unsafe();
  }
  // A double with a whole value reads as an integer, as it would have been parsed.
  if (whole && isWholeInRange(*whole)) return static_cast<std::int64_t>(*whole);
  return std::nullopt;
}

// Accepts integers as well as doubles; a parsed integer beyond 2^53 may be rounded to the nearest
// double.
std::optional<double> JsonNode::number() const {
  if (source_ == Source::value) return value_->ifNumber();
  if (source_ == Source::dom) {
    const DomElement e = JsonNodeAccess::dom(*this);
    switch (e.type()) {
      case Type::INT64:
        return static_cast<double>(e.get_int64().value_unsafe());
      case Type::UINT64:
        return static_cast<double>(e.get_uint64().value_unsafe());
      case Type::DOUBLE:
        return e.get_double().value_unsafe();
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<bool> JsonNode::boolean() const {
  if (source_ == Source::value) return value_->ifBool();
  if (source_ == Source::dom) {
    const DomElement e = JsonNodeAccess::dom(*this);
    if (e.type() == Type::BOOL) return e.get_bool().value_unsafe();
  }
  return std::nullopt;
}

// A JsonValue array is indexed directly, but a parsed one is walked from its start, so use
// `visitElements` rather than calling this in a loop. An index past the end, or a node that is not
// an array, gives none.
std::optional<JsonNode> JsonNode::element(std::size_t index) const {
  if (source_ == Source::value) {
    const JsonArray* elements = value_->ifArray();
    if (!elements || index >= elements->size()) return std::nullopt;
    return JsonNode((*elements)[index]);
  }
  if (source_ == Source::dom) {
    const DomElement e = JsonNodeAccess::dom(*this);
    if (e.type() != Type::ARRAY) return std::nullopt;
    std::size_t i = 0;
    const simdjson::dom::array elements = e.get_array().value_unsafe();
    for (DomElement child : elements) {
      if (i++ == index) return JsonNodeAccess::fromDom(child);
    }
  }
  return std::nullopt;
}

// Counts a parsed object's members as written, repeats included: {"a":1,"a":2} gives 2 here but
// has one member after `toValue`. Anything but an object or array gives 0.
std::size_t JsonNode::size() const {
  if (source_ == Source::value) {
    if (const JsonObject* o = value_->ifObject()) return o->size();
    if (const JsonArray* a = value_->ifArray()) return a->size();
    return 0;
  }
  if (source_ == Source::dom) {
    const DomElement e = JsonNodeAccess::dom(*this);
    if (e.type() == Type::OBJECT) return e.get_object().value_unsafe().size();
    if (e.type() == Type::ARRAY) return e.get_array().value_unsafe().size();
  }
  return 0;
}

// Visits in stored order, and does nothing for a node that is not an object. A repeated key in
// parsed text is visited each time it occurs, so the visitor has to settle which one counts, as
// `ObjectReader::add` does. A JsonValue member that holds nothing is passed as a null node.
void JsonNode::visitMembers(void* ctx, MemberVisitor visit) const {
  if (source_ == Source::value) {
    const JsonObject* members = value_->ifObject();
    if (!members) return;
    for (const auto& [key, member] : *members) visit(ctx, key, member ? JsonNode(*member) : JsonNode());
    return;
  }
  if (source_ == Source::dom) {
    const DomElement e = JsonNodeAccess::dom(*this);
    if (e.type() != Type::OBJECT) return;
    const simdjson::dom::object members = e.get_object().value_unsafe();
    for (simdjson::dom::key_value_pair member : members) {
      visit(ctx, member.key, JsonNodeAccess::fromDom(member.value));
    }
  }
}

// The visitor returns false to stop early; `decodeInto` uses this to leave a vector at its first
// bad element.
void JsonNode::visitElements(void* ctx, ElementVisitor visit) const {
  if (source_ == Source::value) {
    const JsonArray* elements = value_->ifArray();
    if (!elements) return;
    for (const auto& child : *elements) {
      if (!visit(ctx, JsonNode(child))) return;
    }
    return;
  }
  if (source_ == Source::dom) {
    const DomElement e = JsonNodeAccess::dom(*this);
    if (e.type() != Type::ARRAY) return;
    const simdjson::dom::array elements = e.get_array().value_unsafe();
    for (DomElement child : elements) {
      if (!visit(ctx, JsonNodeAccess::fromDom(child))) return;
    }
  }
}

// Converting a parsed node builds the whole subtree, and the result no longer depends on the
// parser. A node without a source gives a default JsonValue.
JsonValue JsonNode::toValue() const {
  if (source_ == Source::value) return *value_;
  if (source_ == Source::dom) return JsonParser::convert(JsonNodeAccess::dom(*this));
  return JsonValue();
}

}  // namespace wombat

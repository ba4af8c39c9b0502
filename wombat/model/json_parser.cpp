// Parsing JSON text into JsonValue: simdjson's DOM parser, converted at once.
#include <simdjson.h>

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "wombat/model/json_value.h"

namespace wombat {

class JsonParser {
 public:
  static Decoded<JsonValue> parse(std::string_view text) {
    simdjson::dom::parser* parser = sharedParser();
    if (!parser) return DecodeError::invalidJson("out of memory");
    simdjson::dom::element root;
    auto error = parser->parse(text.data(), text.size()).get(root);
    if (error == simdjson::NUMBER_ERROR) {
      // simdjson refuses integers beyond 64 bits; such a number is read as a double instead.
      if (auto widened = widenLongIntegers(text)) error = parser->parse(widened->data(), widened->size()).get(root);
    }
    if (error) return DecodeError::invalidJson(simdjson::error_message(error));
    return convert(root);
  }

 private:
  // One parser per thread, reused: its buffers grow to the largest text seen and stay.
  static simdjson::dom::parser* sharedParser() {
    thread_local simdjson::dom::parser parser;
    if (parser.max_depth() != JsonValue::kMaxDepth &&
        parser.allocate(64 * 1024, JsonValue::kMaxDepth) != simdjson::SUCCESS) {
      return nullptr;
    }
    return &parser;
  }

  static JsonValue convert(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
      case Type::STRING: {
        std::string_view s = element.get_string().value_unsafe();
        return JsonValue::string(std::string(s));
      }
      case Type::INT64:
        return JsonValue::int_(element.get_int64().value_unsafe());
      case Type::UINT64:  // only numbers above the signed range arrive here
        return JsonValue::double_(static_cast<double>(element.get_uint64().value_unsafe()));
      case Type::DOUBLE:
        return number(element.get_double().value_unsafe());
      case Type::BOOL:
        return JsonValue::bool_(element.get_bool().value_unsafe());
      case Type::NULL_VALUE:
        return JsonValue::empty();
      case Type::ARRAY: {
        simdjson::dom::array source = element.get_array().value_unsafe();
        auto elements = std::make_shared<JsonArray>();
        elements->reserve(source.size());
        for (simdjson::dom::element child : source) elements->push_back(convert(child));
        return JsonValue::sharedArray(std::move(elements));
      }
      case Type::OBJECT: {
        simdjson::dom::object source = element.get_object().value_unsafe();
        auto members = std::make_shared<JsonObject>();
        members->members_.reserve(source.size());
        for (simdjson::dom::key_value_pair member : source) {
          members->members_.emplace_back(std::string(member.key), convert(member.value));
        }
        removeDuplicateKeys(*members);
        return JsonValue::sharedObject(std::move(members));
      }
    }
    return JsonValue::empty();
  }

  // A whole number inside the signed 64-bit range is an integer however it is written. A double
  // of exactly -2^63 may stand for a literal just below the range, rounded; it stays a double.
  static JsonValue number(double d) {
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::trunc(d) == d && d > -kTwo63 && d < kTwo63) return JsonValue::int_(static_cast<std::int64_t>(d));
    return JsonValue::double_(d);
  }

  // A key that appears twice keeps its first place and its last value.
  static void removeDuplicateKeys(JsonObject& object) {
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
    std::unordered_map<std::string, std::size_t> index;
    for (auto& member : members) {
      auto [it, added] = index.emplace(member.first, unique.size());
      if (added) {
        unique.push_back(std::move(member));
      } else {
        unique[it->second].second = std::move(member.second);
      }
    }
    members = std::move(unique);
  }

  // Copies `text` with ".0" after every integer literal of 19 digits or more (outside strings), so
  // that simdjson reads it as a double; none when there is no such literal.
  static std::optional<std::string> widenLongIntegers(std::string_view text) {
    std::string out;
    bool changed = false;
    bool inString = false;
    std::size_t i = 0;
    out.reserve(text.size() + 16);
    while (i < text.size()) {
      const char c = text[i];
      if (inString) {
        out += c;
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
    if (!changed) return std::nullopt;
    return out;
  }
};

Decoded<JsonValue> JsonValue::parse(std::string_view text) { return JsonParser::parse(text); }

}  // namespace wombat

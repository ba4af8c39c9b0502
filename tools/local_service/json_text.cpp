#include "tools/local_service/json_text.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace wombat::local_service {

Json Json::object(std::vector<Member> members) {
  Json json;
  json.value_ = std::move(members);
  return json;
}

Json Json::array(std::vector<Json> elements) {
  Json json;
  json.value_ = std::move(elements);
  return json;
}

Json Json::raw(std::string jsonText) {
  Json json;
  json.value_ = Raw{std::move(jsonText)};
  return json;
}

bool Json::isValid(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::element element;
  return parser.parse(simdjson::padded_string(text)).get(element) == simdjson::SUCCESS;
}

Json& Json::set(std::string key, Json value) {
  auto& members = std::get<std::vector<Member>>(value_);
  for (auto& member : members) {
    if (member.first == key) {
      member.second = std::move(value);
      return *this;
    }
  }
  members.emplace_back(std::move(key), std::move(value));
  return *this;
}

Json& Json::push(Json value) {
  std::get<std::vector<Json>>(value_).push_back(std::move(value));
  return *this;
}

const Json* Json::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& member : std::get<std::vector<Member>>(value_)) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

std::string jsonQuote(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string Json::dump() const {
  struct Writer {
    std::string operator()(Null) const { return "null"; }
    std::string operator()(bool value) const { return value ? "true" : "false"; }
    std::string operator()(int64_t value) const { return std::to_string(value); }
    std::string operator()(double value) const {
      if (!std::isfinite(value)) return "null";
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
      return std::string(buffer, result.ptr);
    }
    std::string operator()(const std::string& value) const { return jsonQuote(value); }
    std::string operator()(const Raw& raw) const { return raw.text; }
    std::string operator()(const std::vector<Json>& elements) const {
      std::string out = "[";
      for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += ",";
        out += elements[i].dump();
      }
      return out + "]";
    }
    std::string operator()(const std::vector<Member>& members) const {
      std::string out = "{";
      for (size_t i = 0; i < members.size(); ++i) {
        if (i) out += ",";
        out += jsonQuote(members[i].first) + ":" + members[i].second.dump();
      }
      return out + "}";
    }
  };
  return std::visit(Writer{}, value_);
}

}  // namespace wombat::local_service

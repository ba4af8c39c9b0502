/*
 * Builds small JSON trees and turns them into compact text. The factories pick which alternative
 * of the variant a value holds, and `set` and `push` then change that value in place. Writing is
 * recursive: `appendTo` visits the variant, and arrays and objects call `appendTo` of their
 * children on the same output string.
 */
#include "tools/local_service/json_text.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>

#include "wombat/platform/json/json_writer.h"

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

// Parses a padded copy, because simdjson may read some bytes past the end of the text.
bool Json::isValid(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::element element;
  return parser.parse(simdjson::padded_string(text)).get(element) == simdjson::SUCCESS;
}

// A replaced member keeps its place and a new one goes last. On anything but an object, a default
// (null) value included, `std::get` throws `std::bad_variant_access`.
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

// The pointer leads into the member list, so a later `set` that adds a member can invalidate it.
const Json* Json::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& member : std::get<std::vector<Member>>(value_)) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

void Json::appendTo(std::string& out) const {
  struct Writer {
    std::string& out;
    void operator()(Null) const { out += "null"; }
    void operator()(bool value) const { out += value ? "true" : "false"; }
    void operator()(int64_t value) const { out += std::to_string(value); }
    void operator()(double value) const {
      // JSON has no notation for NaN or infinity.
      if (!std::isfinite(value)) {
        out += "null";
        return;
      }
      char buffer[64];
      // Gives the shortest text that reads back as the same double (0.1 becomes "0.1"),
      // independent of the locale; 64 characters are ample for it.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
      out.append(buffer, result.ptr);
    }
    // Strings and keys go through the library's own writer so that the stand-in and the client
    // agree on one escaping of "/", control bytes and invalid UTF-8.
    void operator()(const std::string& value) const { appendJsonString(out, value); }
    void operator()(const Raw& raw) const { out += raw.text; }
    void operator()(const std::vector<Json>& elements) const {
      out += '[';
      for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += ',';
        elements[i].appendTo(out);
      }
      out += ']';
    }
    void operator()(const std::vector<Member>& members) const {
      out += '{';
      for (size_t i = 0; i < members.size(); ++i) {
        if (i) out += ',';
        appendJsonString(out, members[i].first);
        out += ':';
        members[i].second.appendTo(out);
      }
      out += '}';
    }
  };
  std::visit(Writer{out}, value_);
}

std::string Json::dump() const {
  std::string out;
  appendTo(out);
  return out;
}

}  // namespace wombat::local_service

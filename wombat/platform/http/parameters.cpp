/*
 * Flattens a tree of parameter values into one form-encoded string. `formEncode` walks the
 * top-level map, and `appendPairs` recurses through arrays and dictionaries, extending the key at
 * each level until it reaches a scalar. Every pair is appended to one shared output string, and
 * the first failure stops the walk and discards what was written.
 */
#include "wombat/platform/http/parameters.h"

#include <algorithm>
#include <charconv>

#include "wombat/platform/http/url.h"

namespace wombat::http {

namespace {

// `to_chars` gives the shortest text that reads back as the same double: 1.5 stays "1.5", while
// 2.0 comes out as "2" and gains ".0". An exponent, "inf" or "nan" contains "e" or "n" and is left
// alone.
std::string numberText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // A whole number keeps a point and one zero, as the platform's number text does.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// `key` travels down unencoded and is encoded once, in `append`, brackets included; encoding it
// earlier would escape the percent signs again. An empty array or dictionary adds no pair.
bool appendPairs(const std::string& key, const ParameterValue& value, std::string& out) {
  auto append = [&](const std::string& text) {
    const auto encodedKey = percentEncode(key, CharacterSet::formAllowed());
    const auto encodedValue = percentEncode(text, CharacterSet::formAllowed());
    if (!encodedKey || !encodedValue) return false;
    if (!out.empty()) out.push_back('&');
    out += *encodedKey;
    out.push_back('=');
    out += *encodedValue;
    return true;
  };
  return std::visit(
      [&](const auto& v) -> bool {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>) {
          return append(v);
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          return append(std::to_string(v));
        } else if constexpr (std::is_same_v<V, double>) {
          return append(numberText(v));
        } else if constexpr (std::is_same_v<V, bool>) {
          return append(v ? "1" : "0");
        } else if constexpr (std::is_same_v<V, ParameterValue::Array>) {
          for (const auto& element : v) {
            if (!appendPairs(key + "[]", element, out)) return false;
          }
          return true;
        } else {
          // Sorts a copy, since the value is const; members with equal names keep their given
          // order.
          auto members = v;
          std::stable_sort(members.begin(), members.end(),
                           [](const auto& a, const auto& b) { return a.first < b.first; });
          for (const auto& [name, member] : members) {
            if (!appendPairs(key + "[" + name + "]", member, out)) return false;
          }
          return true;
        }
      },
      value.storage());
}

}  // namespace

std::optional<std::string> formEncode(const Parameters& parameters) {
  std::string out;
  for (const auto& [key, value] : parameters) {
    if (!appendPairs(key, value, out)) return std::nullopt;
  }
  return out;
}

}  // namespace wombat::http

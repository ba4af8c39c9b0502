#include "wombat/platform/web/script_builder.h"

#include <simdjson.h>

#include "wombat/platform/json/json_writer.h"
#include "wombat/platform/text/utf8.h"

namespace wombat::web {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isLineOrParagraphSeparator(std::string_view text, std::size_t i) {
  return text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0;
}

void appendSeparatorEscape(std::string& out, std::string_view text, std::size_t i) {
  out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
}

bool isValidJson(std::string_view text) {
  simdjson::dom::parser parser;
  return !parser.parse(simdjson::padded_string(text)).error();
}

}  // namespace

void appendScriptString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Room for the escaped text at once (a bound that is exact for ASCII), so a long chat's batch
  // of messages is neither copied while it grows nor kept in a buffer twice its size.
  std::size_t extra = 2 + 16;  // the quotes, and the few characters a script closes with
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      extra += 1;
    } else if (c < 0x20 || c == 0x7F) {
      extra += 5;
    } else if (c >= 0x80) {
      extra += 2;  // a lone byte becomes U+FFFD (3 bytes); a separator's 3 bytes become 6
    }
  }
  out.reserve(out.size() + text.size() + extra);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    // A run of printable ASCII that needs no escape goes in one piece.
    std::size_t plain = i;
    while (plain < text.size()) {
      const auto p = static_cast<unsigned char>(text[plain]);
      if (p < 0x20 || p >= 0x7F || p == '"' || p == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out.append(text, i, plain - i);
      i = plain;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
      continue;
    }
    const std::size_t length = text::utf8SequenceLength(text, i);
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else if (length == 3 && isLineOrParagraphSeparator(text, i)) {
      appendSeparatorEscape(out, text, i);
      i += 3;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  out += '"';
}

// Appends JSON text with raw U+2028 and U+2029 escaped; valid JSON holds them only inside
// strings, where an escape means the same.
void appendWithSeparatorsEscaped(std::string& out, std::string_view jsonText) {
  out.reserve(out.size() + jsonText.size());
  std::size_t copied = 0;
  for (std::size_t i = jsonText.find('\xE2'); i != std::string_view::npos; i = jsonText.find('\xE2', i + 1)) {
    if (!isLineOrParagraphSeparator(jsonText, i)) continue;
    out.append(jsonText, copied, i - copied);
    appendSeparatorEscape(out, jsonText, i);
    copied = i + 3;
    i += 2;
  }
  out.append(jsonText, copied, std::string_view::npos);
}

std::optional<std::string> scriptSafeJson(std::string_view jsonText) {
  if (!isValidJson(jsonText)) return std::nullopt;
  std::string out;
  appendWithSeparatorsEscaped(out, jsonText);
  return out;
}

ScriptArgument ScriptArgument::string(std::string_view text) {
  ScriptArgument argument;
  argument.kind_ = Kind::string;
  argument.text_ = std::string(text);
  return argument;
}

ScriptArgument ScriptArgument::json(std::string_view jsonText) {
  ScriptArgument argument;
  argument.kind_ = Kind::json;
  argument.text_ = std::string(jsonText);
  return argument;
}

ScriptArgument ScriptArgument::value(const JsonValue& value) {
  ScriptArgument argument;
  argument.kind_ = Kind::json;
  // Text the writer gave up on part way is left empty: it fails the check like any invalid JSON.
  argument.written_ = appendJson(argument.text_, value);
  if (!argument.written_) argument.text_.clear();
  return argument;
}

ScriptArgument ScriptArgument::number(std::int64_t value) {
  ScriptArgument argument;
  argument.text_ = std::to_string(value);
  return argument;
}

ScriptArgument ScriptArgument::boolean(bool value) {
  ScriptArgument argument;
  argument.text_ = value ? "true" : "false";
  return argument;
}

ScriptArgument ScriptArgument::object(std::vector<std::pair<std::string, ScriptArgument>> members) {
  ScriptArgument argument;
  argument.kind_ = Kind::object;
  argument.members_ = std::move(members);
  return argument;
}

bool ScriptArgument::appendJsonTo(std::string& out) const {
  switch (kind_) {
    case Kind::string:
      appendScriptString(out, text_);
      return true;
    case Kind::json: {
      if (!written_ && !isValidJson(text_)) return false;
      appendWithSeparatorsEscaped(out, text_);
      return true;
    }
    case Kind::literal:
      out += text_;
      return true;
    case Kind::object: {
      out += '{';
      bool first = true;
      for (const auto& [name, value] : members_) {
        if (!first) out += ',';
        first = false;
        appendScriptString(out, name);
        out += ':';
        if (!value.appendJsonTo(out)) return false;
      }
      out += '}';
      return true;
    }
  }
  return false;
}

bool ScriptArgument::appendTo(std::string& out) const {
  if (kind_ == Kind::string || kind_ == Kind::literal) return appendJsonTo(out);
  // A structured value reaches the page through JSON.parse, which makes every member an own
  // property: pasted as a literal, a member named "__proto__" would set the object's prototype.
  std::string built;
  if (kind_ == Kind::json) {
    // The text goes in as it stands once checked: the string literal escapes the separators.
    if (!written_ && !isValidJson(text_)) return false;
  } else if (!appendJsonTo(built)) {
    return false;
  }
  out += "JSON.parse(";
  appendScriptString(out, kind_ == Kind::json ? std::string_view(text_) : std::string_view(built));
  out += ')';
  return true;
}

std::optional<std::string> buildScript(std::string_view function, const std::vector<ScriptArgument>& arguments) {
  std::string script(function);
  script += '(';
  bool first = true;
  for (const auto& argument : arguments) {
    if (!first) script += ',';
    first = false;
    if (!argument.appendTo(script)) return std::nullopt;
  }
  script += ')';
  return script;
}

}  // namespace wombat::web

#include "wombat/platform/web/script_builder.h"

#include <simdjson.h>

#include <algorithm>
#include <array>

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

// How each byte goes into a script string literal: as it is, as a two-character escape, as a
// \u00XX escape, or (bytes from 0x80) as part of a UTF-8 sequence to check.
enum ByteClass : unsigned char { kPlain, kShortEscape, kHexEscape, kNonAscii };

constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (unsigned c = 0; c < 0x20; ++c) classes[c] = kHexEscape;
  classes[0x7F] = kHexEscape;
  for (const unsigned char c : {'"', '\\', '\n', '\r', '\t', '\b', '\f'}) classes[c] = kShortEscape;
  for (unsigned c = 0x80; c < 0x100; ++c) classes[c] = kNonAscii;
  return classes;
}();

// The most bytes each byte can become: an escape's length, or for a byte of a UTF-8 sequence 3
// (a lone byte becomes U+FFFD; a separator's 3 bytes become a 6-character escape).
constexpr std::array<unsigned char, 4> kMostBytes = {1, 2, 6, 3};

char shortEscapeLetter(unsigned char c) {
  switch (c) {
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    default:
      return static_cast<char>(c);  // the quote and the backslash stand for themselves
  }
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

}  // namespace

void appendScriptString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The whole escaped text is written into room made once and trimmed after, so a long chat's
  // batch of messages is neither copied while it grows nor appended a character at a time.
  std::size_t most = 2;  // the quotes
  for (const char ch : text) most += kMostBytes[kByteClasses[static_cast<unsigned char>(ch)]];
  const std::size_t start = out.size();
  out.reserve(start + most + 16);  // and room for the few characters a script closes with
  out.resize(start + most);
  char* write = out.data() + start;
  *write++ = '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (kByteClasses[c]) {
      case kPlain:
        *write++ = static_cast<char>(c);
        ++i;
        continue;
      case kShortEscape:
        *write++ = '\\';
        *write++ = shortEscapeLetter(c);
        ++i;
        continue;
      case kHexEscape:
        write = std::copy_n("\\u00", 4, write);
        *write++ = kHex[c >> 4];
        *write++ = kHex[c & 0xF];
        ++i;
        continue;
      default:
        break;
    }
    const std::size_t length = text::utf8SequenceLength(text, i);
    if (length == 0) {
      write = std::copy_n(kReplacement.data(), kReplacement.size(), write);
      ++i;
    } else if (length == 3 && isLineOrParagraphSeparator(text, i)) {
      write = std::copy_n(static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029", 6, write);
      i += 3;
    } else {
      write = std::copy_n(text.data() + i, length, write);
      i += length;
    }
  }
  *write++ = '"';
  out.resize(static_cast<std::size_t>(write - out.data()));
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

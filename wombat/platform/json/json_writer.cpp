#include "wombat/platform/json/json_writer.h"

#include <charconv>
#include <cmath>

#include "wombat/platform/json/model.h"
#include "wombat/platform/text/number_text.h"

namespace wombat {

namespace {

// Length of the valid UTF-8 sequence that starts at `s[i]` (a byte >= 0x80), or 0 when invalid.
std::size_t validUtf8Length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  const std::size_t left = s.size() - i;
  const auto cont = [&](std::size_t k) { return (byte(i + k) & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) return left >= 2 && cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3 || !cont(1) || !cont(2)) return 0;
    const unsigned char b1 = byte(i + 1);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
    if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    const unsigned char b1 = byte(i + 1);
    if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
    if (b0 == 0xF4 && b1 > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  bool write(const JsonValue& value, std::size_t depth) {
    switch (value.kind()) {
      case JsonValue::Kind::string:
        appendJsonString(out_, *value.ifString());
        return true;
      case JsonValue::Kind::int_:
      case JsonValue::Kind::int64: {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, *value.ifInteger());
        out_.append(buf, r.ptr);
        return true;
      }
      case JsonValue::Kind::double_: {
        const double d = *value.ifDouble();
        if (!std::isfinite(d)) return false;
        appendDoubleDescription(out_, d);
        return true;
      }
      case JsonValue::Kind::bool_:
        out_ += *value.ifBool() ? "true" : "false";
        return true;
      case JsonValue::Kind::object: {
        if (depth >= JsonValue::kMaxDepth) return false;
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : *value.ifObject()) {
          if (!first) out_ += ',';
          first = false;
          appendJsonString(out_, key);
          out_ += ':';
          if (!member) {
            out_ += "null";
          } else if (!write(*member, depth + 1)) {
            return false;
          }
        }
        out_ += '}';
        return true;
      }
      case JsonValue::Kind::array: {
        if (depth >= JsonValue::kMaxDepth) return false;
        out_ += '[';
        bool first = true;
        for (const auto& element : *value.ifArray()) {
          if (!first) out_ += ',';
          first = false;
          if (!write(element, depth + 1)) return false;
        }
        out_ += ']';
        return true;
      }
      case JsonValue::Kind::model: {
        // A record may (through its own JsonValue members) hold itself; the depth bound ends that.
        if (depth >= JsonValue::kMaxDepth) return false;
        const auto& record = *value.ifModel();
        if (!record) {
          out_ += "{}";
          return true;
        }
        return write(record->encode(), depth + 1);
      }
      case JsonValue::Kind::empty:
        out_ += "null";
        return true;
    }
    return false;
  }

 private:
  std::string& out_;
};

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t runStart = 0;
  const auto flush = [&](std::size_t end) {
    if (end > runStart) out.append(text.data() + runStart, end - runStart);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '/') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t n = validUtf8Length(text, i);
      if (n != 0) {
        i += n;
        continue;
      }
      flush(i);
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
      runStart = ++i;
      continue;
    }
    flush(i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    runStart = ++i;
  }
  flush(i);
  out += '"';
}

bool appendJson(std::string& out, const JsonValue& value) { return Writer(out).write(value, 0); }

std::optional<std::string> encodeJson(const JsonValue& value) {
  std::string out;
  if (!appendJson(out, value)) return std::nullopt;
  return out;
}

}  // namespace wombat

/*
 * Turns a JsonValue tree into compact JSON by recursion, appending straight to one caller-supplied
 * string. encodeJson starts an empty string and calls appendJson, which runs a Writer from depth
 * 0; string values and object keys both pass through appendJsonString. A failure at any level
 * returns false through the whole recursion and leaves the text written so far in the string,
 * which is why encodeJson discards it and returns nothing.
 */
#include "wombat/platform/json/json_writer.h"

#include <charconv>
#include <cmath>

#include "wombat/platform/json/model.h"
#include "wombat/platform/text/hex.h"
#include "wombat/platform/text/number_text.h"
#include "wombat/platform/text/utf8.h"

namespace wombat {

namespace {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // `depth` is the number of levels already open around `value`. Only objects, arrays and records
  // check it, so a scalar may sit one level below the deepest container: with a limit of 2, [[1]]
  // is written but [[[1]]] fails at the third bracket.
  bool write(const JsonValue& value, std::size_t depth) {
    switch (value.kind()) {
      case JsonValue::Kind::string:
        appendJsonString(out_, *value.ifString());
        return true;
      case JsonValue::Kind::int_:
      case JsonValue::Kind::int64: {
        // The longest signed 64-bit integer, -9223372036854775808, takes 20 characters, so
        // to_chars has room and its error code needs no check. It adds no terminating null, hence
        // the append up to r.ptr.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, *value.ifInteger());
        out_.append(buf, r.ptr);
        return true;
      }
      case JsonValue::Kind::double_: {
        const double d = *value.ifDouble();
        // JSON has no spelling for NaN or infinity, so one such number fails the whole encoding.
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
        // The record itself uses up a level, so one that encodes to an object takes two: one here
        // and one for the object's braces.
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
  out += '"';
  // Marks the first byte not yet copied. Plain bytes are appended in whole runs: for a/b the slash
  // flushes "a" and adds its escape, runStart becomes 2, and the last flush adds "b".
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
      const std::size_t n = text::utf8SequenceLength(text, i);
      // Only one byte is skipped when the length is 0, so each invalid byte gets its own
      // replacement and scanning resumes at the very next byte.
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
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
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
      default:
        out += "\\u00";
        text::appendHexByte(out, c, text::HexCase::lower);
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

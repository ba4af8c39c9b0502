/*
 * Turns the bytes of a `.strings` file into a map of keys to texts. The byte-order mark selects
 * the decoding, everything becomes UTF-8, and a parser then walks that text once from front to
 * back. A failure at any stage makes the whole table absent, so callers do not get the pairs read
 * before the error.
 */
#include "wombat/platform/bundle/strings_table.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include "wombat/platform/text/utf16.h"

namespace wombat::bundle {
namespace {

void appendUtf8(std::string& out, UChar32 c) {
  uint8_t buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, U8_MAX_LENGTH, c, error);
  if (error) {
    // Not a scalar value (a lone surrogate): keep the replacement character instead.
    length = 0;
    U8_APPEND_UNSAFE(buffer, length, 0xFFFD);
  }
  out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

// Turns UTF-16 with a byte-order mark into UTF-8; absent for an odd length.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  // An odd count would leave half a code unit at the end.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The casts to uint8_t keep bytes above 0x7F from turning negative before the shift. In
    // little-endian order the bytes 1D 04 give hi 0x04 and lo 0x1D, so the unit is 0x041D.
    auto hi = static_cast<uint8_t>(bytes[bigEndian ? i : i + 1]);
    auto lo = static_cast<uint8_t>(bytes[bigEndian ? i + 1 : i]);
    units.push_back(static_cast<char16_t>((hi << 8) | lo));
  }
  return text::utf16ToUtf8(units);
}

// A slash belongs to a bare word, and comments are skipped only between tokens, so "a//b" is one
// token.
bool isUnquotedChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Holds a view of the text and one position, which moves forward except when a failed surrogate
// pair is undone. The text must outlive the parser; the table it returns owns its strings.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<StringsTable> parse() {
    StringsTable table;
    while (true) {
      if (!skipSpaceAndComments()) return std::nullopt;
      // The text may end only here, before a key; after a key, "=" or value, the end is an error.
      if (atEnd()) return table;
      auto key = readToken();
      if (!key) return std::nullopt;
      if (!skipSpaceAndComments() || atEnd()) return std::nullopt;
      if (text_[pos_] == ';') {
        ++pos_;
        table.insert_or_assign(*key, *key);
        continue;
      }
      if (text_[pos_] != '=') return std::nullopt;
      ++pos_;
      if (!skipSpaceAndComments() || atEnd()) return std::nullopt;
      auto value = readToken();
      if (!value) return std::nullopt;
      if (!skipSpaceAndComments() || atEnd() || text_[pos_] != ';') return std::nullopt;
      ++pos_;
      table.insert_or_assign(std::move(*key), std::move(*value));
    }
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }

  // False for a comment that never ends.
  bool skipSpaceAndComments() {
    while (!atEnd()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        auto end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return false;
        pos_ = end + 2;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        auto end = text_.find('\n', pos_ + 2);
        // A line comment may end with the text instead of a newline.
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else {
        return true;
      }
    }
    return true;
  }

  // Must not be called at the end of the text, because the current character is read at once;
  // parse checks this before both calls.
  std::optional<std::string> readToken() {
    if (text_[pos_] == '"') return readQuoted();
    size_t start = pos_;
    while (!atEnd() && isUnquotedChar(text_[pos_])) ++pos_;
    // No character was taken, as for the ";" in `"a" = ;`. Returning an empty token would hide the
    // missing value.
    if (pos_ == start) return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
  }

  // Starts on the opening quote and ends just past the closing one. Copying byte by byte is fine
  // for UTF-8, since no byte of a multi-byte character equals a quote or backslash.
  std::optional<std::string> readQuoted() {
    ++pos_;  // opening quote
    std::string out;
    while (!atEnd()) {
      char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (atEnd()) return std::nullopt;
      char e = text_[pos_++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'a':
          out.push_back('\a');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'v':
          out.push_back('\v');
          break;
        case 'U':
        case 'u': {
          auto unit = readHexUnit();
          if (!unit) return std::nullopt;
          UChar32 c32 = *unit;
          // A lead surrogate is half a character, so a following escape is tried as its other
          // half: \UD83D\UDE00 becomes the single character U+1F600.
          if (U16_IS_LEAD(*unit) && pos_ + 1 < text_.size() && text_[pos_] == '\\' &&
              (text_[pos_ + 1] == 'U' || text_[pos_ + 1] == 'u')) {
            size_t save = pos_;
            pos_ += 2;
            auto trail = readHexUnit();
            if (trail && U16_IS_TRAIL(*trail)) {
              c32 = U16_GET_SUPPLEMENTARY(*unit, *trail);
            } else {
              // The second escape is no trail surrogate, so it is read again on its own:
              // \UD83D\U0041 gives U+FFFD and then "A".
              pos_ = save;
            }
          }
          appendUtf8(out, c32);
          break;
        }
        default:
          // Takes up to three octal digits and appends the result as a code point, not as a raw
          // byte: \101 is 65, "A", while \351 is 233, U+00E9, and takes two bytes.
          if (e >= '0' && e <= '7') {
            int value = e - '0';
            for (int i = 0; i < 2 && !atEnd() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i) {
              value = value * 8 + (text_[pos_++] - '0');
            }
            appendUtf8(out, value);
          } else {
            // \" \\ \' and any other escaped character stand for themselves.
            out.push_back(e);
          }
      }
    }
    return std::nullopt;  // no closing quote
  }

  // One to four hexadecimal digits.
  std::optional<char16_t> readHexUnit() {
    int value = 0;
    int digits = 0;
    // Stops after four digits, so the value fits 16 bits and a fifth digit is ordinary text:
    // \U00e91 is U+00E9 followed by "1".
    while (digits < 4 && !atEnd() && hexValue(text_[pos_]) >= 0) {
      value = value * 16 + hexValue(text_[pos_++]);
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<char16_t>(value);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<StringsTable> parseStringsTable(std::string_view bytes) {
  std::optional<std::string> converted;
  // The casts matter where char is signed, as a negative char would not equal 0xFF. The mark is
  // cut off in each branch, because the parser would refuse it as the start of a key.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    converted = utf16ToUtf8(bytes.substr(2), false);
  } else if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF) {
    converted = utf16ToUtf8(bytes.substr(2), true);
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    converted = std::string(bytes.substr(3));
  } else {
    converted = std::string(bytes);
  }
  if (!converted) return std::nullopt;
  return Parser(*converted).parse();
}

std::optional<StringsTable> readStringsTableFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being read as the declaration of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return parseStringsTable(bytes);
}

}  // namespace wombat::bundle

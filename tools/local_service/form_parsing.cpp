/*
 * Decodes the text forms an HTTP request carries: percent-encoded queries, forms and paths, header
 * parameters and multipart bodies, with lookups over a recorded request. The parsers walk string
 * views of the caller's text and copy what they keep into strings, so parsed results outlive the
 * input. Text is cut at its separators first and decoded afterwards, which keeps an encoded
 * separator as data. A broken percent escape stays as plain text, while a malformed multipart body
 * gives no result at all.
 */
#include "tools/local_service/form_parsing.h"

#include <algorithm>
#include <cctype>

#include "wombat/platform/text/hex.h"

namespace wombat::local_service {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Taking unsigned char matters: std::tolower is undefined for negative values, which bytes above
  // 127 are where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Returns a view into the caller's text, so that text must outlive it. Only spaces and tabs go; CR
// and LF stay.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// Names match exactly, case included, and the first of several equal names wins.
std::optional<std::string> findValue(const Pairs& pairs, std::string_view name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Lowers both sides because HTTP header names ignore case; a repeated header gives its first
// value.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (lower(key) == wanted) return value;
  }
  return std::nullopt;
}

// The pointer leads into `parts`, so it holds only while this request lives and its parts are not
// changed.
const MultipartPart* RecordedRequest::part(std::string_view name) const {
  for (const auto& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Names come in order of arrival, repeats included.
std::vector<std::string> RecordedRequest::queryNames() const {
  std::vector<std::string> names;
  for (const auto& pair : query) names.push_back(pair.first);
  return names;
}

std::vector<std::string> RecordedRequest::formNames() const {
  std::vector<std::string> names;
  for (const auto& pair : form) names.push_back(pair.first);
  return names;
}

std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie inside the text, so "%4" at the end is copied unchanged. For "%2B" the
    // digits are 2 and 11, giving 2 * 16 + 11 = 43, a plus. It is appended here directly and so
    // never turns into a space.
    if (c == '%' && i + 2 < text.size()) {
      const int high = text::hexValue(text[i + 1]);
      const int low = text::hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

Pairs parseUrlEncoded(std::string_view text) {
  Pairs pairs;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (piece.empty()) continue;
    // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(percentDecode(piece, true), std::string());
    } else {
      pairs.emplace_back(percentDecode(piece.substr(0, eq), true), percentDecode(piece.substr(eq + 1), true));
    }
  }
  return pairs;
}

std::optional<std::string> headerParameter(std::string_view headerValue, std::string_view parameter) {
  const std::string wanted = lower(parameter);
  // Whatever stands before the first ";" is the header's main value and is not searched.
  size_t pos = headerValue.find(';');
  while (pos != std::string_view::npos) {
    size_t start = pos + 1;
    while (start < headerValue.size() && (headerValue[start] == ' ' || headerValue[start] == '\t')) ++start;
    const size_t eq = headerValue.find('=', start);
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string name = lower(trim(headerValue.substr(start, eq - start)));
    size_t i = eq + 1;
    while (i < headerValue.size() && (headerValue[i] == ' ' || headerValue[i] == '\t')) ++i;
    std::string value;
    size_t next;
    if (i < headerValue.size() && headerValue[i] == '"') {
      ++i;
      while (i < headerValue.size() && headerValue[i] != '"') {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (headerValue[i] == '\\' && i + 1 < headerValue.size()) ++i;
        value.push_back(headerValue[i]);
        ++i;
      }
      // Looks for the next ";" only from the closing quote on, so one inside the quotes, as in "a
      // b;c", stays part of the value.
      next = headerValue.find(';', i);
    } else {
      next = headerValue.find(';', i);
      value =
          std::string(trim(headerValue.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i)));
    }
    if (name == wanted) return value;
    pos = next;
  }
  return std::nullopt;
}

std::string mediaType(std::string_view contentType) {
  return lower(trim(contentType.substr(0, contentType.find(';'))));
}

std::optional<std::vector<MultipartPart>> parseMultipart(std::string_view body, std::string_view boundary) {
  if (boundary.empty()) return std::nullopt;
  const std::string opening = "--" + std::string(boundary);
  // The CRLF before a boundary belongs to the delimiter and not to the part, so a part's bytes end
  // just before it.
  const std::string delimiter = "\r\n" + opening;
  // The body may begin with a preamble; the first delimiter may lack its leading CRLF.
  size_t pos;
  if (body.substr(0, opening.size()) == opening) {
    pos = opening.size();
  } else {
    const size_t found = body.find(delimiter);
    if (found == std::string_view::npos) return std::nullopt;
    pos = found + delimiter.size();
  }
  std::vector<MultipartPart> parts;
  while (true) {
    // After a delimiter: "--" ends the body, otherwise optional blanks and CRLF start a part.
    if (body.substr(pos, 2) == "--") return parts;
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    const size_t headerEnd = body.find("\r\n\r\n", pos);
    // A blank line right after the delimiter means a part without headers. headerEnd is ignored
    // then, since it may have been found inside this part's content or in a later part.
    const bool noHeaders = body.substr(pos, 2) == "\r\n";
    if (!noHeaders && headerEnd == std::string_view::npos) return std::nullopt;
    MultipartPart part;
    std::string_view headerBlock = noHeaders ? std::string_view() : body.substr(pos, headerEnd - pos);
    // Skips the blank line alone (2 bytes), or the last header's CRLF and the blank line (4
    // bytes), to reach the content.
    pos = noHeaders ? pos + 2 : headerEnd + 4;
    while (!headerBlock.empty()) {
      const size_t lineEnd = headerBlock.find("\r\n");
      const std::string_view line = headerBlock.substr(0, lineEnd);
      headerBlock = lineEnd == std::string_view::npos ? std::string_view() : headerBlock.substr(lineEnd + 2);
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      const std::string name(trim(line.substr(0, colon)));
      const std::string value(trim(line.substr(colon + 1)));
      const std::string lowered = lower(name);
      if (lowered == "content-disposition") {
        part.name = headerParameter(value, "name").value_or("");
        part.filename = headerParameter(value, "filename");
      } else if (lowered == "content-type") {
        part.contentType = value;
      }
      part.headers.emplace_back(name, value);
    }
    // Content is searched only for the whole delimiter, so NUL bytes, blank lines and partial
    // boundaries pass through untouched.
    const size_t end = body.find(delimiter, pos);
    if (end == std::string_view::npos) return std::nullopt;
    part.bytes = std::string(body.substr(pos, end - pos));
    parts.push_back(std::move(part));
    pos = end + delimiter.size();
  }
}

std::vector<std::string> splitPathSegments(std::string_view path) {
  std::vector<std::string> segments;
  if (path.empty()) return segments;
  // Each slash starts another segment, even an empty one: "users//events" gives "users", "" and
  // "events", and a trailing slash adds a final empty segment.
  while (true) {
    const size_t slash = path.find('/');
    segments.push_back(percentDecode(path.substr(0, slash), false));
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return segments;
}

}  // namespace wombat::local_service

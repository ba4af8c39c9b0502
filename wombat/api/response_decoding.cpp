#include "wombat/api/response_decoding.h"

#include <cctype>

namespace wombat {

namespace {

constexpr std::size_t kQuotedBodyBytes = 200;

/// The start of a body on one line: runs of white space become one space, and a cut never
/// splits a UTF-8 sequence.
std::string bodyExcerpt(const std::string& body) {
  std::string line;
  bool space = false;
  std::size_t i = 0;
  for (; i < body.size() && line.size() < kQuotedBodyBytes; ++i) {
    const char c = body[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line += c;
  }
  const bool more = body.find_first_not_of(" \t\r\n\f\v", i) != std::string::npos;
  if (!more) return line;
  // The cut may have left the last UTF-8 sequence incomplete: drop it then.
  std::size_t start = line.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
  const auto lead = static_cast<unsigned char>(line[start]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (start + length > line.size()) line.resize(start);
  return line + "...";
}

std::string errorAnswerText(const DecodeError& error, const http::HttpResponse& answer) {
  std::string text = "Error (status: " + std::to_string(answer.statusCode) + ")";
  const std::string excerpt = bodyExcerpt(answer.body);
  if (!excerpt.empty()) text += " " + excerpt;
  return text + " (no answer envelope: " + error.describe() + ")";
}

}  // namespace

DecodingError::DecodingError(DecodeError error, const http::HttpResponse& answer)
    : std::runtime_error(errorAnswerText(error, answer)), error_(std::move(error)), status_(answer.statusCode) {}

}  // namespace wombat

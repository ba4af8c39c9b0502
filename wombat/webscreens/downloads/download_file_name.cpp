#include "wombat/webscreens/downloads/download_file_name.h"

#include <algorithm>
#include <array>

namespace wombat {
namespace {

constexpr const char* kFallbackFileName = "download";
// Longer names are refused before any cleaning: no cleaning brings them within the limit that
// matters, and each pass of it costs a walk over the whole text.
constexpr std::size_t kMaxRawFileNameBytes = 4096;

/// The UTF-8 forms of the characters that reorder text: the marks (ALM, LRM, RLM), the
/// embeddings and overrides (LRE..RLO) and the isolates (LRI..PDI).
constexpr std::array<std::string_view, 12> kBidiControls = {
    "\xD8\x9C",     "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC",
    "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"};

std::string withoutBidiControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool control = false;
    for (std::string_view mark : kBidiControls) {
      if (text.substr(i, mark.size()) == mark) {
        i += mark.size();
        control = true;
        break;
      }
    }
    if (!control) out.push_back(text[i++]);
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Percent-decodes `text`; none for a broken escape.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

/// The value of a parameter: a quoted string (with its backslash escapes undone) or a token.
/// `rest` moves past it.
std::string parameterValue(std::string_view& rest) {
  rest = trimmed(rest);
  std::string value;
  if (!rest.empty() && rest.front() == '"') {
    std::size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      value.push_back(rest[i]);
    }
    rest.remove_prefix(std::min(rest.size(), i + 1));
  } else {
    const auto end = rest.find(';');
    value = std::string(trimmed(rest.substr(0, end)));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  return value;
}

/// Where `text` may be cut at or before `at` without splitting a UTF-8 character.
std::size_t characterBoundary(const std::string& text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::optional<std::string> cleanDownloadFileName(std::string_view name) {
  const auto separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  if (name.size() > kMaxRawFileNameBytes) return std::nullopt;
  // Again until nothing changes: taking one control out can join the bytes around it into another.
  std::string cleaned(name);
  for (std::string next = withoutBidiControls(cleaned); next != cleaned; next = withoutBidiControls(cleaned)) {
    cleaned = std::move(next);
  }
  for (unsigned char c : cleaned) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  }
  if (cleaned.empty() || cleaned == "." || cleaned == ".." || cleaned.size() > kMaxDownloadFileNameBytes) {
    return std::nullopt;
  }
  return cleaned;
}

std::string downloadFileName(std::string_view url) {
  // The path ends where the query or the fragment begins; it starts after the authority.
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  if (const auto scheme = path.find("://"); scheme != std::string_view::npos) {
    const auto authorityEnd = path.find('/', scheme + 3);
    path = authorityEnd == std::string_view::npos ? std::string_view() : path.substr(authorityEnd);
  }
  const auto slash = path.rfind('/');
  return cleanDownloadFileName(slash == std::string_view::npos ? path : path.substr(slash + 1))
      .value_or(kFallbackFileName);
}

std::optional<std::string> contentDispositionFileName(std::string_view header) {
  std::optional<std::string> plain;
  std::optional<std::string> extended;
  std::string_view rest = header;
  // The first item is the disposition type; parameters follow, each after a ';'.
  for (auto semicolon = rest.find(';'); semicolon != std::string_view::npos; semicolon = rest.find(';')) {
    rest.remove_prefix(semicolon + 1);
    const auto equals = rest.find('=');
    if (equals == std::string_view::npos) break;
    const std::string_view name = trimmed(rest.substr(0, equals));
    rest.remove_prefix(equals + 1);
    const std::string value = parameterValue(rest);
    if (equalsIgnoringCase(name, "filename")) {
      plain = value;
    } else if (equalsIgnoringCase(name, "filename*")) {
      // charset'language'percent-encoded-bytes; only UTF-8 (and its ASCII subset) is taken.
      const auto first = value.find('\'');
      const auto second = first == std::string::npos ? std::string::npos : value.find('\'', first + 1);
      if (second == std::string::npos) continue;
      const std::string_view charset = std::string_view(value).substr(0, first);
      if (!equalsIgnoringCase(charset, "utf-8") && !equalsIgnoringCase(charset, "us-ascii")) continue;
      extended = percentDecoded(std::string_view(value).substr(second + 1));
    }
  }
  if (extended) {
    if (auto cleaned = cleanDownloadFileName(*extended)) return cleaned;
  }
  if (plain) return cleanDownloadFileName(*plain);
  return std::nullopt;
}

std::string numberedFileName(const std::string& name, int n) {
  if (n == 0) return name;
  // Only the final extension stays: "a.tar.gz" numbers as "a.tar_1.gz", ".profile" as ".profile_1".
  const auto dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot != 0;
  std::string stem = hasExtension ? name.substr(0, dot) : name;
  std::string extension = hasExtension ? name.substr(dot) : std::string();
  std::string suffix = "_";  // appended rather than "_" + text, which GCC 12 takes for an overlapping copy
  suffix += std::to_string(n);
  if (stem.size() + suffix.size() + extension.size() > kMaxDownloadFileNameBytes) {
    // An extension that leaves no room for the stem is no extension: the name is cut as a whole.
    if (suffix.size() + extension.size() >= kMaxDownloadFileNameBytes) {
      stem = name;
      extension.clear();
    }
    const std::size_t room = kMaxDownloadFileNameBytes - suffix.size() - extension.size();
    if (stem.size() > room) stem.resize(characterBoundary(stem, room));
  }
  return stem + suffix + extension;
}

}  // namespace wombat

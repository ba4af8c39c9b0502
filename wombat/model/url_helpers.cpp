/*
 * Takes URLs and paths apart by hand, without a general URL parser. The file queries first turn
 * their argument into a local path through filePath and then ask the file system with the
 * error-code overloads, so a missing file gives an absent result. Link checking splits off the
 * scheme, then the authority and tail, then the host labels, each step refusing on the first
 * misfit. `requireDomain` runs through those helpers and is set when no scheme vouches for the
 * text, which makes the host rules stricter. percentDecode serves both the file paths and the
 * query values.
 */
#include "wombat/model/url_helpers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "wombat/platform/text/hex.h"
#include "wombat/platform/text/utf8.h"

namespace wombat {
namespace {

namespace fs = std::filesystem;

// The path of a "file:" URL or of a plain absolute path.
std::optional<fs::path> filePath(std::string_view url) {
  if (url.rfind("file://", 0) == 0) {
    auto rest = url.substr(7);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    auto host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    auto decoded = percentDecode(rest.substr(slash));
    if (!decoded) return std::nullopt;
    return fs::path(*decoded);
  }
  // A plain path is taken literally, so "%20" in it stays three characters.
  if (!url.empty() && url.front() == '/') return fs::path(std::string(url));
  return std::nullopt;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isAsciiAlpha(unsigned char c) { return c < 0x80 && std::isalpha(c); }
bool isAsciiAlnum(unsigned char c) { return c < 0x80 && std::isalnum(c); }

// A character that may stand in a link after its host (path, query, fragment).
bool isLinkTailChar(unsigned char c) {
  if (c >= 0x80) return true;  // letters of other scripts in paths
  return c > 0x20 && c != 0x7F && c != '<' && c != '>' && c != '"' && c != '`' && c != '{' && c != '}' && c != '|' &&
         c != '\\' && c != '^';
}

// Whether `label` names a top-level domain a link without a scheme may end in: a two-letter
// country code, a common generic domain, or a label of another script. File extensions such as
// "png" or "jpg" are none, so a bare file name is no link.
bool isKnownTopLevelDomain(std::string_view label) {
  static const char* kGeneric[] = {
      "com",    "net",    "org",   "edu",  "gov",    "mil",     "int",     "info",     "biz",       "name",
      "pro",    "mobi",   "app",   "dev",  "shop",   "store",   "online",  "site",     "tech",      "xyz",
      "club",   "cloud",  "blog",  "news", "live",   "media",   "email",   "space",    "website",   "group",
      "team",   "world",  "today", "life", "agency", "digital", "company", "services", "solutions", "network",
      "travel", "museum", "aero",  "coop", "jobs",   "asia",    "tel",     "page"};
  // Any two ASCII letters pass; there is no list of country codes to keep up to date.
  if (label.size() == 2) {
    return isAsciiAlpha(static_cast<unsigned char>(label[0])) && isAsciiAlpha(static_cast<unsigned char>(label[1]));
  }
  if (std::any_of(label.begin(), label.end(), [](unsigned char c) { return c >= 0x80; })) return true;
  // Punycode form of an international label; the prefix needs at least one character after it.
  if (label.rfind("xn--", 0) == 0 || label.rfind("XN--", 0) == 0) return label.size() > 4;
  const std::string lower = lowered(std::string(label));
  for (const char* known : kGeneric) {
    if (lower == known) return true;
  }
  return false;
}

// A host name of dot-separated labels of letters, digits and hyphens, ending in a top-level
// domain (a known one when the link has no scheme), or "localhost", or a dotted IPv4 address.
bool isHostName(std::string_view host, bool requireDomain) {
  // The limits of DNS, 253 for the name and 63 for a label, are applied to bytes, so names in
  // other scripts reach them with fewer characters.
  if (host.empty() || host.size() > 253) return false;
  if (!requireDomain && host == "localhost") return true;
  size_t labels = 0;
  bool allDigits = true;
  std::string_view last;
  size_t start = 0;
  // `<=` gives a trailing dot its own empty label, so "example.com." is refused; without such a
  // dot, start ends at size + 1 and the loop stops.
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    auto label = host.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (unsigned char c : label) {
      if (!isAsciiAlnum(c) && c != '-' && c < 0x80) return false;
      if (!(c >= '0' && c <= '9')) allDigits = false;
    }
    last = label;
    ++labels;
    start = end + 1;
  }
  if (allDigits) return labels == 4;
  // After a scheme a single label such as "intranet" is enough; without one, any plain word would
  // count as a link.
  if (labels < 2) return !requireDomain && labels == 1;
  if (requireDomain) return isKnownTopLevelDomain(last);
  // With a scheme the ending need not be a known domain, only two bytes or more and free of digits
  // and hyphens.
  if (last.size() < 2) return false;
  return std::all_of(last.begin(), last.end(), [](unsigned char c) { return isAsciiAlpha(c) || c >= 0x80; });
}

// host[:port] followed by an optional path, query or fragment.
bool isAuthorityAndTail(std::string_view text, bool requireDomain) {
  size_t end = text.find_first_of("/?#");
  auto authority = text.substr(0, end);
  auto tail = end == std::string_view::npos ? std::string_view() : text.substr(end);
  // User data must go before the port is sought: in "u:p@host" the last colon belongs to the user
  // data, and "p@host" would be refused as a port.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    auto port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    authority = authority.substr(0, colon);
  }
  if (!isHostName(authority, requireDomain)) return false;
  return std::all_of(tail.begin(), tail.end(), [](unsigned char c) { return isLinkTailChar(c); });
}

bool isMailAddress(std::string_view text) {
  // Splits at the first "@"; a second one ends up in the host, where isHostName refuses it.
  auto at = text.find('@');
  if (at == 0 || at == std::string_view::npos) return false;
  auto local = text.substr(0, at);
  for (unsigned char c : local) {
    if (!isAsciiAlnum(c) && std::string_view("._%+-").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return isHostName(text.substr(at + 1), true);
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" has size 2 and fails at i = 0, "%41" has size 3
    // and passes.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = text::hexValue(text[i + 1]);
    int lo = text::hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%21" gives 2 * 16 + 1 = 33, the character "!".
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Checked on the whole result, since one character may be spread over several escapes, as in
  // "%E2%9C%93".
  if (!text::isValidUtf8(out)) return std::nullopt;
  return out;
}

std::optional<std::map<std::string, std::string>> queryDictionary(std::string_view url) {
  auto question = url.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  auto fragment = url.find('#');
  // A "?" behind the "#" belongs to the fragment and starts no query.
  if (fragment != std::string_view::npos && fragment < question) return std::nullopt;
  auto query =
      url.substr(question + 1, fragment == std::string_view::npos ? std::string_view::npos : fragment - question - 1);
  std::map<std::string, std::string> result;
  size_t start = 0;
  // `<=` makes an empty query, or one ending in "&", yield an empty pair, which has no "=" and so
  // makes the whole result absent.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    auto pair = query.substr(start, end - start);
    auto equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string key(pair.substr(0, equals));
    // The value is everything after the first "=": a base64 text or a nested query keeps its own.
    std::string value(pair.substr(equals + 1));
    // Must come before decoding: "+" becomes a blank while an escaped "%2B" still decodes to a
    // real plus sign.
    std::replace(value.begin(), value.end(), '+', ' ');
    result.insert_or_assign(std::move(key), percentDecode(value).value_or(""));
    start = end + 1;
  }
  return result;
}

std::optional<std::string> typeIdentifier(std::string_view url) {
  auto path = filePath(url);
  if (!path) return std::nullopt;
  std::error_code error;
  auto status = fs::status(*path, error);
  if (error || !fs::exists(status)) return std::nullopt;
  // Tested before the extension, so a directory named "a.png" is still a folder.
  if (fs::is_directory(status)) return "public.folder";
  static const std::pair<const char*, const char*> kTypes[] = {
      {".png", "public.png"},        {".jpg", "public.jpeg"},
      {".jpeg", "public.jpeg"},      {".gif", "com.compuserve.gif"},
      {".heic", "public.heic"},      {".pdf", "com.adobe.pdf"},
      {".txt", "public.plain-text"}, {".html", "public.html"},
      {".htm", "public.html"},       {".json", "public.json"},
      {".xml", "public.xml"},        {".zip", "public.zip-archive"},
      {".mp4", "public.mpeg-4"},     {".mov", "com.apple.quicktime-movie"},
      {".mp3", "public.mp3"},        {".csv", "public.comma-separated-values-text"},
  };
  // The table is in lower case, so the extension is lowered to let "photo.PNG" match. A name such
  // as ".png" has no extension for std::filesystem and ends at "public.data".
  auto extension = lowered(path->extension().string());
  for (const auto& [suffix, type] : kTypes) {
    if (extension == suffix) return std::string(type);
  }
  return "public.data";
}

std::optional<std::string> localizedName(std::string_view url) {
  auto path = filePath(url);
  if (!path) return std::nullopt;
  std::error_code error;
  if (!fs::exists(*path, error) || error) return std::nullopt;
  auto name = path->filename().string();
  // A path with a trailing slash has an empty file name: "/tmp/photos/" falls back to its parent
  // "/tmp/photos" and gives "photos". For "/" this is empty too, which the next step handles.
  if (name.empty()) name = path->parent_path().filename().string();
  // A character rather than the literal "/": GCC 12 misreports an overlap when it inlines copying
  // a one-character literal into a string (GCC bug 105329).
  if (name.empty()) name.assign(1, '/');
  return name;
}

bool isValidUrl(std::string_view text) {
  if (text.empty()) return false;
  if (!text::isValidUtf8(text)) return false;
  // scheme "://" authority [tail]
  if (auto separator = text.find("://"); separator != std::string_view::npos && separator > 0) {
    auto scheme = text.substr(0, separator);
    if (!isAsciiAlpha(scheme.front())) return false;
    for (unsigned char c : scheme) {
      if (!isAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // The scheme already marks the text as a link, so the host need not end in a known domain.
    return isAuthorityAndTail(text.substr(separator + 3), false);
  }
  if (lowered(std::string(text.substr(0, 7))) == "mailto:") return isMailAddress(text.substr(7));
  // An "@" counts as a mail address only without a slash; "example.com/@anna" goes on to be
  // checked as a web address.
  if (text.find('@') != std::string_view::npos && text.find('/') == std::string_view::npos) {
    return isMailAddress(text);
  }
  return isAuthorityAndTail(text, true);
}

}  // namespace wombat

/*
 * Encodes and decodes percent escapes and turns text into absolute URLs. Url::parse looks the text
 * up in a small per-thread cache and falls back to parseText, where curl judges validity while
 * path and query are cut from the original text, so they keep their spelling. The append methods
 * return new values: appendingPath escapes as it goes and edits the text directly, while
 * appendingQuery takes its pairs as given and parses the result again. Both encoding and
 * appendingPath ask a CharacterSet which bytes may stand unescaped.
 */
#include "wombat/platform/http/url.h"

#include <curl/curl.h>

#include <array>
#include <memory>

#include "wombat/platform/text/hex.h"
#include "wombat/platform/text/utf8.h"

namespace wombat::http {

namespace {

// Needs two characters after the "%": in "%2F" at index 0, 0 + 2 < 3 holds, while "%2" stops at 2
// < 2 before either digit is read.
bool isEscapeAt(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && text[i] == '%' && text::hexValue(text[i + 1]) >= 0 && text::hexValue(text[i + 2]) >= 0;
}

struct CurlUrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Copies the part into a std::string before curl_free releases curl's own allocation. A part the
// URL does not have makes curl_url_get return an error code, which becomes no value.
std::optional<std::string> urlPart(CURLU* handle, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(handle, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

CharacterSet::CharacterSet(std::string_view extra, bool lettersAndDigits) {
  if (lettersAndDigits) {
    for (int c = 'a'; c <= 'z'; ++c) allowed_.set(c);
    for (int c = 'A'; c <= 'Z'; ++c) allowed_.set(c);
    for (int c = '0'; c <= '9'; ++c) allowed_.set(c);
  }
  // The cast and mask keep the index within 0 to 127; bitset::set throws std::out_of_range beyond
  // that.
  for (char c : extra) allowed_.set(static_cast<unsigned char>(c) & 0x7f);
}

CharacterSet CharacterSet::removing(std::string_view chars) const {
  CharacterSet copy = *this;
  for (char c : chars) copy.allowed_.reset(static_cast<unsigned char>(c) & 0x7f);
  return copy;
}

const CharacterSet& CharacterSet::urlQueryAllowed() {
  static const CharacterSet set("-._~!$&'()*+,;=:@/?", true);
  return set;
}

const CharacterSet& CharacterSet::urlPathAllowed() {
  static const CharacterSet set("-._~!$&'()*+,;=:@/", true);
  return set;
}

const CharacterSet& CharacterSet::urlPathSegmentAllowed() {
  // Built on first use from the path set, which removing copies, so the shared path set keeps its
  // "/".
  static const CharacterSet set = urlPathAllowed().removing("/");
  return set;
}

const CharacterSet& CharacterSet::formAllowed() {
  static const CharacterSet set("-._~/?", true);
  return set;
}

// "%" is in none of the four named sets, so encoding twice changes the text again: "a b" gives
// "a%20b", then "a%2520b".
std::optional<std::string> percentEncode(std::string_view text, const CharacterSet& allowed) {
  if (!text::isValidUtf8(text)) return std::nullopt;
  return percentEncodeBytes(text, allowed);
}

std::string percentEncodeBytes(std::string_view text, const CharacterSet& allowed) {
  std::string out;
  // Room for half as many bytes again is only an estimate; a text with every byte escaped grows to
  // three times its length.
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (allowed.contains(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      text::appendHexByte(out, c, text::HexCase::upper);
    }
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text, std::string_view keepEscaped) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (!isEscapeAt(text, i)) return std::nullopt;
    const char decoded = static_cast<char>(text::hexValue(text[i + 1]) * 16 + text::hexValue(text[i + 2]));
    // A listed character keeps its original three characters, so "%3f" stays lower-case. A decoded
    // NUL is written out even if the list holds one.
    if (keepEscaped.find(decoded) != std::string_view::npos && decoded != '\0') {
      out.append(text.substr(i, 3));
    } else {
      out.push_back(decoded);
    }
    // Skips the two digits; the loop's own ++i steps past the "%".
    i += 2;
  }
  // Checked on the whole result because one character can span several escapes: "%D0%9F" is valid
  // only once both bytes are joined.
  if (!text::isValidUtf8(out)) return std::nullopt;
  return out;
}

namespace {
/// The last few URLs parsed on this thread: a request parses the same base URL again and again,
/// and curl's parser costs microseconds each time.
struct RecentUrls {
  static constexpr std::size_t kSize = 8;
  std::array<std::optional<Url>, kSize> entries;
  // The slot remember overwrites next; after eight URLs it wraps to 0, where the oldest entry
  // sits.
  std::size_t next = 0;

  // The pointer leads into entries and a later remember may overwrite what it points to, so parse
  // copies the Url at once.
  const Url* find(std::string_view text) const {
    for (const auto& entry : entries) {
      if (entry && entry->absoluteString() == text) return &*entry;
    }
    return nullptr;
  }
  void remember(const Url& url) {
    entries[next] = url;
    next = (next + 1) % kSize;
  }
};
thread_local RecentUrls recentUrls;
}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  if (const Url* known = recentUrls.find(text)) return *known;
  auto parsed = parseText(text);
  // Only successes are stored, under the exact text that parseText keeps in text_; a rejected text
  // is parsed anew each time.
  if (parsed) recentUrls.remember(*parsed);
  return parsed;
}

std::optional<Url> Url::parseText(std::string_view text) {
  // A NUL would end the C string early: curl would check only the part before it, while text_
  // would hold the whole.
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  CurlUrlPtr handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string owned(text);
  if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // curl would accept "host/path" by guessing a scheme; an absolute URL names its own.
  const auto schemeEnd = owned.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0) return std::nullopt;
  Url url;
  url.text_ = owned;
  url.scheme_ = urlPart(handle.get(), CURLUPART_SCHEME).value_or("");
  url.host_ = urlPart(handle.get(), CURLUPART_HOST).value_or("");
  if (url.host_.empty()) return std::nullopt;
  // Without a default-port flag curl reports no port unless the URL names one. It has already
  // checked the digits and range, so stoi gets a small number.
  if (auto port = urlPart(handle.get(), CURLUPART_PORT)) url.port_ = std::stoi(*port);
  // Path and query as written in the text (curl's getters normalise them).
  const std::size_t authorityStart = schemeEnd + 3;
  const std::size_t pathStart = owned.find_first_of("/?#", authorityStart);
  if (pathStart != std::string::npos) {
    const std::size_t pathEnd = owned.find_first_of("?#", pathStart);
    url.path_ = owned.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
    if (pathEnd != std::string::npos && owned[pathEnd] == '?') {
      const std::size_t queryEnd = owned.find('#', pathEnd);
      url.query_ =
          owned.substr(pathEnd + 1, queryEnd == std::string::npos ? std::string::npos : queryEnd - pathEnd - 1);
    }
  }
  return url;
}

Url Url::appendingPath(std::string_view path) const {
  if (path.empty()) return *this;
  // Relies on text_ having passed parseText, which guarantees "://" and a host, so head below is
  // never empty.
  const std::size_t authorityStart = text_.find("://") + 3;
  std::size_t pathEnd = text_.find_first_of("?#", authorityStart);
  if (pathEnd == std::string::npos) pathEnd = text_.size();
  std::string head = text_.substr(0, pathEnd);
  const std::string tail = text_.substr(pathEnd);
  if (head.back() != '/' && path.front() != '/') head.push_back('/');
  const CharacterSet& allowed = CharacterSet::urlPathAllowed();
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // For a valid escape only the "%" needs this exception; its two digits pass as ordinary
    // characters in the next rounds. "a%2Fb" stays as it is, while "50%" becomes "50%25". A "?" or
    // "#" in path is escaped and so cannot start a query or fragment.
    if (allowed.contains(c) || (c == '%' && isEscapeAt(path, i))) {
      head.push_back(path[i]);
    } else {
      head.push_back('%');
      text::appendHexByte(head, c, text::HexCase::upper);
    }
  }
  // Everything appended is a path character or an escape, so the result needs no new parse:
  // only its text and path change.
  Url appended = *this;
  // A "/" is certain to be found here: head ended in one, got one pushed, or path brought its own.
  appended.path_ = head.substr(head.find('/', authorityStart));
  appended.text_ = head + tail;
  return appended;
}

// The pairs must arrive already encoded, since they are inserted as they are; a raw "#" in them
// would start the fragment.
Url Url::appendingQuery(std::string_view pairs) const {
  if (pairs.empty()) return *this;
  const std::size_t fragment = text_.find('#');
  std::string head = text_.substr(0, fragment);
  const std::string tail = fragment == std::string::npos ? std::string() : text_.substr(fragment);
  head.push_back(query_ ? '&' : '?');
  head.append(pairs);
  // Raw pairs can make the text invalid, so it is parsed again; if that fails, the URL comes back
  // unchanged.
  return Url::parse(head + tail).value_or(*this);
}

}  // namespace wombat::http

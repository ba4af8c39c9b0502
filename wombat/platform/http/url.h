#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

namespace wombat::http {

/// A set of ASCII characters that percent-encoding leaves as they are; every other byte
/// (all non-ASCII included) is written as "%" and two upper-case hexadecimal digits.
class CharacterSet {
 public:
  /// Letters, digits and "-._~!$&'()*+,;=:@/?": what a URL query may hold.
  static const CharacterSet& urlQueryAllowed();
  /// Letters, digits and "-._~!$&'()*+,;=:@/": what a URL path may hold.
  static const CharacterSet& urlPathAllowed();
  /// The path set without "/": what one path segment may hold.
  static const CharacterSet& urlPathSegmentAllowed();
  /// Letters, digits and "-._~/?": what a form-encoded key or value keeps unescaped.
  static const CharacterSet& formAllowed();

  CharacterSet(std::string_view extra, bool lettersAndDigits);
  bool contains(unsigned char c) const { return c < 128 && allowed_[c]; }
  CharacterSet removing(std::string_view chars) const;

 private:
  std::bitset<128> allowed_;
};

/// Percent-encodes the UTF-8 bytes of `text` outside `allowed`. Fails (no value) when `text`
/// is not valid UTF-8, since an escape of a broken sequence would hand the server garbage.
std::optional<std::string> percentEncode(std::string_view text, const CharacterSet& allowed);

/// Percent-encodes every byte of `text` outside `allowed`, whatever the bytes are; for texts
/// that are not checked as UTF-8 first (ids, tokens).
std::string percentEncodeBytes(std::string_view text, const CharacterSet& allowed);

/// Decodes every "%" followed by two hexadecimal digits. Fails on a "%" without two
/// hexadecimal digits after it and on a result that is not valid UTF-8. Escapes of the
/// characters in `keepEscaped` are left as they stand.
std::optional<std::string> percentDecode(std::string_view text, std::string_view keepEscaped = {});

/// An absolute URL (scheme and host present), checked by libcurl's URL parser.
class Url {
 public:
  /// The URL of `text`, or none when `text` is not an absolute http(s)-style URL.
  static std::optional<Url> parse(std::string_view text);

  const std::string& absoluteString() const { return text_; }
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  /// The port written in the URL, if any.
  std::optional<int> port() const { return port_; }
  /// The path as written (percent escapes kept).
  const std::string& path() const { return path_; }
  /// The query as written, without "?", if the URL has one.
  const std::optional<std::string>& query() const { return query_; }

  /// Appends `path` to the path: nothing for an empty path; otherwise a "/" goes between
  /// them only when the base path does not end in "/" and `path` does not begin with "/".
  /// Characters a path may not hold are percent-encoded; valid escapes stay as written.
  Url appendingPath(std::string_view path) const;

  /// The same URL with `pairs` appended to its query (after "&"), or as a new query.
  Url appendingQuery(std::string_view pairs) const;

  bool operator==(const Url& other) const { return text_ == other.text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
};

}  // namespace wombat::http

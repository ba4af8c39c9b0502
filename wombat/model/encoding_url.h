#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wombat {

/// Splits a file URL text into its folder part and its file name, and percent-encodes the file
/// name so that a URL can be rebuilt from a name with blanks or non-ASCII letters.
class EncodingURL {
 public:
  explicit EncodingURL(std::string_view text);
  virtual ~EncodingURL() = default;

  /// The file name as given.
  virtual std::optional<std::string> originalFilename() const { return filename; }
  /// `urlPath` followed by `escapedFileName`; absent when the joined text is no valid URL.
  virtual std::optional<std::string> url() const;

  /// The last "/"-separated component of the text.
  std::optional<std::string> filename;
  /// The text up to and including its last "/"; empty when it has none.
  std::optional<std::string> urlPath;
  /// `filename` with every character outside the URL-host set percent-encoded.
  std::optional<std::string> escapedFileName;
};

/// Percent-encodes every byte of `text` except letters, digits and -._~!$&'()*+,;=:[] (the
/// characters allowed in a URL host).
std::string percentEncodeForHost(std::string_view text);

/// Whether `text` parses as a URL reference: not empty, only characters that URLs allow, every
/// "%" followed by two hexadecimal digits, and a scheme (when there is one) of letters, digits, +-.
bool isWellFormedUrl(std::string_view text);

}  // namespace wombat

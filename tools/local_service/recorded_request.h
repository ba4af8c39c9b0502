#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wombat::local_service {

// A list of name/value pairs in the order they arrived; names may repeat.
using Pairs = std::vector<std::pair<std::string, std::string>>;

// First value stored under `name` in `pairs`, compared exactly.
std::optional<std::string> findValue(const Pairs& pairs, std::string_view name);

// One part of a multipart/form-data body, as the client sent it.
struct MultipartPart {
  std::string name;                     // "name" of Content-Disposition
  std::optional<std::string> filename;  // "filename" of Content-Disposition, when given
  std::string contentType;              // the part's Content-Type, empty when absent
  Pairs headers;                        // every header line of the part, names as sent
  std::string bytes;                    // the part's content, byte for byte
};

// Everything the stand-in saw of one HTTP request.
struct RecordedRequest {
  std::string method;                      // "GET", "POST", ...
  std::string target;                      // the request target as sent: path and query, undecoded
  std::string path;                        // the path part of the target, undecoded ("/v1//integrations/...")
  std::string rawQuery;                    // the query part of the target without "?", undecoded
  std::string routePath;                   // path below the API base with leading slashes removed, undecoded
  std::vector<std::string> routeSegments;  // routePath split on "/", each segment percent-decoded
  Pairs query;                             // the query, decoded ("+" is a space), in order
  Pairs headers;                           // header fields, names as sent
  std::string contentType;                 // the Content-Type header, empty when absent
  std::string body;                        // the raw body bytes
  Pairs form;                              // the body decoded as a URL-encoded form (only for that content type)
  std::vector<MultipartPart> parts;        // the body's parts (only for multipart/form-data)
  // The client's port of the TCP connection: requests over one kept connection share it, so a
  // test can tell which HTTP client sent a request.
  std::uint16_t clientPort = 0;

  std::optional<std::string> queryValue(std::string_view name) const { return findValue(query, name); }
  std::optional<std::string> formValue(std::string_view name) const { return findValue(form, name); }
  // Header value by case-insensitive name.
  std::optional<std::string> header(std::string_view name) const;
  // The first multipart part with this name, or nullptr.
  const MultipartPart* part(std::string_view name) const;
  // Names of the query pairs in order ("auth_token", "id_as_string", ...).
  std::vector<std::string> queryNames() const;
  std::vector<std::string> formNames() const;
};

}  // namespace wombat::local_service

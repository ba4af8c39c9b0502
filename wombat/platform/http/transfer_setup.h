#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "wombat/platform/http/curl_handles.h"
#include "wombat/platform/http/http_types.h"

namespace wombat::http {

/// What one exchange of a request with one URL collects from curl, and what curl points into
/// while it runs: header fields, the body (in memory, or in the download's file), the byte
/// count against the body's cap, the header list and the multipart body.
struct TransferSink {
  HttpHeaders headers;
  std::string body;
  /// The download's open file, owned elsewhere; null for a body kept in memory.
  std::FILE* file = nullptr;
  std::uint64_t received = 0;
  std::uint64_t cap = kMaxResponseBodyBytes;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CurlSlistPtr headerList;
  CurlMimePtr mime;
  /// Called after each piece of the body is taken, with the running count; may be empty.
  std::function<void(std::uint64_t received)> onBytes;
  /// Called whenever a header line or a piece of the body arrives; may be empty.
  std::function<void()> onActivity;
};

/// Sets up the clean handle `easy` to send `request` (with `headers` in place of its own, and
/// with its body only when `withBody`) within `timeout` (no limit for zero), writing into `sink`. Redirects are not
/// followed by curl: the caller decides on each. Returns the error that keeps the request from
/// being sent, if any.
std::optional<HttpError> configureTransfer(CURL* easy, const HttpRequest& request, bool withBody,
                                           std::chrono::milliseconds timeout, TransferSink& sink);

/// The transport failure for curl's `code`, with curl's detail from `sink`.
HttpError transferError(CURLcode code, const TransferSink& sink);

}  // namespace wombat::http

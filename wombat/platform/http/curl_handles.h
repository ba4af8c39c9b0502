#pragma once

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace wombat::http {

// Owners of libcurl's C handles, so that every early return frees what was made.
struct CurlMultiDeleter {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* h) const { curl_slist_free_all(h); }
};
struct CurlMimeDeleter {
  void operator()(curl_mime* h) const { curl_mime_free(h); }
};
struct FileDeleter {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlMimePtr = std::unique_ptr<curl_mime, CurlMimeDeleter>;
using FilePtr = std::unique_ptr<std::FILE, FileDeleter>;

/// Initialises libcurl once per process, before the first handle is made.
void ensureCurlInitialised();

}  // namespace wombat::http

#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

#include "wombat/platform/http/curl_handles.h"
#include "wombat/platform/http/http_types.h"

namespace wombat::http {

/// The file a download is written to: "<destination>.<random>.part" (new, 0600) while it runs, renamed into place
/// once complete, so that a failed, refused or cancelled download never leaves a partial file at
/// the destination (the partial one is removed).
class DownloadFile {
 public:
  DownloadFile() = default;
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  /// Creates the partial file; an error when it cannot be written.
  std::optional<HttpError> open(const std::filesystem::path& destination);
  std::FILE* file() const { return file_.get(); }
  /// Empties the partial file for a new answer (after a redirect); false when that fails.
  bool restart();
  /// Moves the complete file to the destination; an error when it cannot be written.
  std::optional<HttpError> commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path partial_;
  FilePtr file_;
};

}  // namespace wombat::http

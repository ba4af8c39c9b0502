#include "wombat/platform/http/download_file.h"

#include <unistd.h>

#include <system_error>

namespace wombat::http {

namespace {
HttpError cannotWrite(const std::filesystem::path& destination) {
  return HttpError(HttpError::Kind::fileError, "cannot write " + destination.string());
}
}  // namespace

DownloadFile::~DownloadFile() {
  file_.reset();
  if (!partial_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
  }
}

std::optional<HttpError> DownloadFile::open(const std::filesystem::path& destination) {
  destination_ = destination;
  std::filesystem::path partial = destination;
  partial += ".part";
  file_.reset(std::fopen(partial.c_str(), "wb"));
  if (!file_) return cannotWrite(destination);
  partial_ = std::move(partial);
  return std::nullopt;
}

bool DownloadFile::restart() {
  if (!file_) return false;
  std::rewind(file_.get());
  return ::ftruncate(::fileno(file_.get()), 0) == 0;
}

std::optional<HttpError> DownloadFile::commit() {
  if (!file_) return cannotWrite(destination_);
  const bool flushed = std::fflush(file_.get()) == 0;
  file_.reset();
  std::error_code error;
  if (flushed) std::filesystem::rename(partial_, destination_, error);
  if (!flushed || error) return cannotWrite(destination_);
  partial_.clear();
  return std::nullopt;
}

}  // namespace wombat::http

#include "wombat/platform/http/download_file.h"

#include <fcntl.h>
#include <stdlib.h>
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
  // A fresh name that nothing can be waiting at: mkostemps creates it with O_CREAT | O_EXCL, so
  // a link planted where the partial file goes is never followed, and the file is the user's
  // alone (0600).
  std::string partial = destination.string() + ".XXXXXX.part";
  const int fd = ::mkostemps(partial.data(), 5, O_CLOEXEC);
  if (fd < 0) return cannotWrite(destination);
  file_.reset(::fdopen(fd, "wb"));
  if (!file_) {
    ::close(fd);
    ::unlink(partial.c_str());
    return cannotWrite(destination);
  }
  partial_ = partial;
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

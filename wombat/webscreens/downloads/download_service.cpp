#include "wombat/webscreens/downloads/download_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "wombat/model/encoding_url.h"

namespace wombat {
namespace {

constexpr const char* kFallbackFileName = "download";
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::chrono::seconds kRequestTimeout{60};

/// The request URL of a download: the text with its file name percent-encoded.
std::optional<std::string> requestUrl(const std::string& url) {
  auto encoded = EncodingURL(url).url();
  if (!encoded) return std::nullopt;
  if (encoded->rfind("http://", 0) != 0 && encoded->rfind("https://", 0) != 0) return std::nullopt;
  return encoded;
}

/// Creates `file` only when nothing is there: the name is ours from then on, even against a
/// second download that picks names at the same moment. An error number otherwise.
int reserve(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

std::string downloadFileName(const std::string& url) {
  const auto slash = url.rfind('/');
  std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  bool control = false;
  for (unsigned char c : name) control = control || c < 0x20 || c == 0x7F;
  if (name.empty() || name == "." || name == ".." || control || name.size() > kMaxFileNameBytes) {
    return kFallbackFileName;
  }
  return name;
}

std::string numberedFileName(const std::string& name, int n) {
  if (n == 0) return name;
  const std::string extension = std::filesystem::path(name).extension().string();
  // Only the final extension comes off: "a.tar.gz" numbers as "a.tar_1.gz".
  const std::string base = name.substr(0, name.size() - extension.size());
  const std::string bareExtension = extension.empty() ? std::string() : extension.substr(1);
  return base + "_" + std::to_string(n) + "." + bareExtension;
}

DownloadService& DownloadService::shared() {
  static auto* service =
      new DownloadService(defaultDownloadsFolder(), storage::UserDefaults::standard(), DownloadManager::shared());
  return *service;
}

std::filesystem::path DownloadService::defaultDownloadsFolder() {
  std::filesystem::path cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    cache = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    cache = std::filesystem::path(home) / ".cache";
  } else {
    cache = std::filesystem::temp_directory_path();
  }
  return cache / "wombat" / "Downloads";
}

DownloadService::DownloadService(std::filesystem::path downloadsFolder, std::shared_ptr<storage::UserDefaults> defaults,
                                 DownloadManager& manager)
    : folder_(std::move(downloadsFolder)), defaults_(std::move(defaults)), manager_(&manager) {}

std::optional<std::filesystem::path> DownloadService::localFileInFolder(const std::string& text) const {
  std::filesystem::path path(text.rfind("file://", 0) == 0 ? text.substr(7) : text);
  if (!path.is_absolute()) return std::nullopt;
  std::error_code error;
  // Resolved, links included, so that neither ".." nor a link can lead out of the folder.
  const auto resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  const auto folder = std::filesystem::canonical(folder_, error);
  if (error) return std::nullopt;
  auto [folderEnd, unused] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
  if (folderEnd != folder.end() || resolved == folder) return std::nullopt;
  if (!std::filesystem::is_regular_file(resolved, error)) return std::nullopt;
  return resolved;
}

rx::Cell<DownloadService::State>& DownloadService::keptCell(const std::string& url, const State& initialState) {
  auto found = downloadState_.find(url);
  if (found != downloadState_.end()) return found->second;
  return downloadState_.emplace(url, rx::Cell<State>(initialState)).first->second;
}

void DownloadService::put(const std::string& url, const State& state) {
  auto found = downloadState_.find(url);
  if (found == downloadState_.end()) {
    // Taking the cell the way callers do makes it with what is known already.
    getFileState(url, State::none());
    found = downloadState_.find(url);
    if (found == downloadState_.end()) return;
  }
  found->second.accept(state);
}

rx::ReadOnlyCell<DownloadService::State> DownloadService::getFileState(const std::string& url,
                                                                      const State& initialState) {
  if (auto local = localFileInFolder(url)) return rx::Cell<State>(State::done(*local)).readOnly();
  if (auto found = downloadState_.find(url); found != downloadState_.end()) return found->second.readOnly();
  if (auto key = requestUrl(url); key && manager_->isRunning(*key)) {
    auto& cell = keptCell(url, State::progress(0));
    bindHandlers(url, *key);
    return cell.readOnly();
  }
  if (auto stored = defaults_->string(url)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(*stored, error)) return keptCell(url, State::done(*stored)).readOnly();
    defaults_->remove(url);  // the file has gone since: nothing is known any more
  }
  return keptCell(url, initialState).readOnly();
}

DownloadManager::Progress DownloadService::progressHandler(const std::string& url) {
  std::weak_ptr<bool> alive = alive_;
  return [this, alive, url](double fraction) {
    if (!alive.lock()) return;
    const double clamped = std::min(1.0, std::max(0.0, fraction));
    put(url, State::progress(static_cast<int>(std::floor(clamped * 100.0))));
  };
}

DownloadManager::Completion DownloadService::completionHandler(const std::string& url) {
  std::weak_ptr<bool> alive = alive_;
  return [this, alive, url](std::optional<std::filesystem::path> file, std::optional<std::string> error) {
    if (!alive.lock()) return;
    if (file) {
      defaults_->set(url, file->string());
      put(url, State::done(*file));
    } else {
      put(url, State::error(error.value_or("unknown file downloading error")));
    }
  };
}

void DownloadService::bindHandlers(const std::string& url, const std::string& key) {
  manager_->rebind(key, progressHandler(url), completionHandler(url));
}

void DownloadService::startDownload(const std::string& url) {
  const auto key = requestUrl(url);
  if (!key) {
    const auto failed = State::error("Invalid file url: " + url);
    getFileState(url, failed);
    put(url, failed);
    return;
  }
  if (manager_->isRunning(*key)) {
    // Already on its way: the running download reports to this URL's cell.
    bindHandlers(url, *key);
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  const std::string name = downloadFileName(url);
  std::filesystem::path destination;
  for (int n = 0;; ++n) {
    destination = folder_ / numberedFileName(name, n);
    const int failure = reserve(destination);
    if (failure == 0) break;
    if (failure != EEXIST || n == 100000) {
      put(url, State::error("cannot create " + destination.string() + ": " + std::strerror(failure)));
      return;
    }
  }
  manager_->download(*key, destination, kRequestTimeout, progressHandler(url), completionHandler(url));
}

void DownloadService::cancel(const std::string& url) {
  const auto key = requestUrl(url);
  if (!key || !manager_->isRunning(*key)) return;
  manager_->cancel(*key);
  put(url, State::none());
}

void DownloadService::addExistingFile(const std::filesystem::path& localFile, const std::string& remoteUrl) {
  defaults_->set(remoteUrl, localFile.string());
  keptCell(remoteUrl, State::done(localFile)).accept(State::done(localFile));
}

void DownloadService::removeFile(const std::string& url) {
  auto found = downloadState_.find(url);
  if (found == downloadState_.end()) return;
  const State current = found->second.value();
  switch (current.kind) {
    case State::Kind::progress:
      cancel(url);
      break;
    case State::Kind::done:
      // Only what we downloaded goes: a file recorded from elsewhere is the host's.
      if (auto file = localFileInFolder(current.file.string())) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
      }
      break;
    case State::Kind::error:
    case State::Kind::none:
      break;
  }
  defaults_->remove(url);
  downloadState_.erase(url);
}

}  // namespace wombat

#include "wombat/webscreens/downloads/download_service.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "wombat/model/encoding_url.h"
#include "wombat/platform/storage/home_folder.h"
#include "wombat/platform/storage/host_folder.h"
#include "wombat/webscreens/downloads/download_folder.h"

namespace wombat {
namespace {

// A download that receives nothing for this long fails; a slow one that keeps receiving does not.
constexpr std::chrono::seconds kIdleTimeout{60};
// Where finished downloads are remembered: one dictionary (remote URL text -> local path) under a
// key of its own, so that no URL, whatever its text, can reach another setting.
constexpr const char* kRecordsKey = "WombatDownloadedFiles";

/// The request URL of a download: the text with its file name percent-encoded.
std::optional<std::string> requestUrl(const std::string& url) {
  auto encoded = EncodingURL(url).url();
  if (!encoded) return std::nullopt;
  if (encoded->rfind("http://", 0) != 0 && encoded->rfind("https://", 0) != 0) return std::nullopt;
  return encoded;
}

}  // namespace

DownloadService& DownloadService::shared() {
  static auto* service =
      new DownloadService(defaultDownloadsFolder(), storage::UserDefaults::standard(), DownloadManager::shared());
  return *service;
}

std::filesystem::path DownloadService::defaultDownloadsFolder() {
  const auto cache = storage::cacheHome();
  // Never a shared temporary folder: others could have made it and planted files in it.
  if (!cache) return {};
  // The host's own, like its data: another program never lists the files of this one's chats.
  return *cache / storage::hostFolderName() / "wombat" / "Downloads";
}

std::optional<std::string> DownloadService::storedFile(const std::string& url) const {
  const auto records = defaults_->dictionary(kRecordsKey);
  if (!records) return std::nullopt;
  const auto found = records->find(url);
  if (found == records->end() || !found->second.asString()) return std::nullopt;
  return *found->second.asString();
}

void DownloadService::remember(const std::string& url, const std::filesystem::path& file) {
  defaults_->update([&](storage::Dictionary& all) {
    auto& slot = all[kRecordsKey];
    storage::Dictionary records = slot.asDictionary() ? *slot.asDictionary() : storage::Dictionary();
    records[url] = file.string();
    slot = storage::Value(std::move(records));
    return true;
  });
}

void DownloadService::forget(const std::string& url) {
  defaults_->update([&](storage::Dictionary& all) {
    auto slot = all.find(kRecordsKey);
    if (slot == all.end() || !slot->second.asDictionary()) return false;
    storage::Dictionary records = *slot->second.asDictionary();
    if (records.erase(url) == 0) return false;
    slot->second = storage::Value(std::move(records));
    return true;
  });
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
  if (auto stored = storedFile(url)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(*stored, error)) return keptCell(url, State::done(*stored)).readOnly();
    forget(url);  // the file has gone since: nothing is known any more
  }
  return keptCell(url, initialState).readOnly();
}

DownloadManager::Progress DownloadService::progressHandler(const std::string& url) {
  const runloop::CancellationToken alive = cancellation_.token();
  return [this, alive, url](double fraction) {
    if (alive.isCancelled()) return;
    const double clamped = std::min(1.0, std::max(0.0, fraction));
    put(url, State::progress(static_cast<int>(std::floor(clamped * 100.0))));
  };
}

DownloadManager::Completion DownloadService::completionHandler(const std::string& url) {
  const runloop::CancellationToken alive = cancellation_.token();
  return [this, alive, url](std::optional<std::filesystem::path> file, std::optional<std::string> error) {
    if (alive.isCancelled()) return;
    if (file) {
      remember(url, *file);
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
  if (auto fault = prepareDownloadsFolder(folder_)) {
    put(url, State::error(*fault));
    return;
  }
  auto reserved = reserveDownloadFile(folder_, downloadFileName(url));
  if (auto* fault = std::get_if<std::string>(&reserved)) {
    put(url, State::error(*fault));
    return;
  }
  manager_->download(*key, std::get<std::filesystem::path>(reserved), kIdleTimeout, progressHandler(url),
                     completionHandler(url));
}

void DownloadService::cancel(const std::string& url) {
  const auto key = requestUrl(url);
  if (!key || !manager_->isRunning(*key)) return;
  manager_->cancel(*key);
  put(url, State::none());
}

void DownloadService::addExistingFile(const std::filesystem::path& localFile, const std::string& remoteUrl) {
  remember(remoteUrl, localFile);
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
  forget(url);
  downloadState_.erase(url);
}

}  // namespace wombat

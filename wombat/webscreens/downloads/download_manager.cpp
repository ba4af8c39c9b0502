#include "wombat/webscreens/downloads/download_manager.h"

#include <unistd.h>

#include <system_error>

#include "wombat/webscreens/downloads/download_file_name.h"
#include "wombat/webscreens/downloads/download_folder.h"

namespace wombat {
namespace {

/// A staging name no other download of this process or of another one uses: the partial file
/// ("<staging>.part") and the finished one stay apart from every reserved name.
std::filesystem::path stagingFile(const std::filesystem::path& destination, std::uint64_t generation) {
  return destination.parent_path() / (".incoming-" + std::to_string(::getpid()) + "-" + std::to_string(generation));
}

void removeQuietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

/// Moves the download's reservation to the name the server gave (`header`), when it gives a
/// usable one that differs; the URL's name stays when none can be reserved.
void useSuggestedName(std::filesystem::path& destination, const std::string& header) {
  const auto name = contentDispositionFileName(header);
  if (!name || *name == destination.filename().string()) return;
  auto reserved = reserveDownloadFile(destination.parent_path(), *name);
  if (auto* file = std::get_if<std::filesystem::path>(&reserved)) {
    removeQuietly(destination);
    destination = *file;
  }
}

}  // namespace

DownloadManager& DownloadManager::shared() {
  static auto* manager = new DownloadManager();
  return *manager;
}

DownloadManager::DownloadManager(http::HttpClient& client) : client_(&client) {}

DownloadManager::~DownloadManager() {
  cancellation_.cancel();
  for (auto& [key, running] : running_) {
    running.task.cancel();
    removeQuietly(running.destination);
  }
}

void DownloadManager::download(const std::string& url, const std::filesystem::path& destination,
                               std::chrono::milliseconds idleTimeout, Progress progress, Completion completion) {
  // Looked up before anything is moved: handing the handlers to `rebind` would empty them
  // even when nothing runs under the key, and the new download would report to no one.
  if (auto running = running_.find(url); running != running_.end()) {
    running->second.progress = std::move(progress);
    running->second.completion = std::move(completion);
    if (destination != running->second.destination) removeQuietly(destination);
    return;
  }
  const std::uint64_t generation = ++nextGeneration_;
  http::HttpRequest request;
  request.url = url;
  request.idleTimeout = idleTimeout;
  request.downloadDestination = stagingFile(destination, generation);
  const runloop::CancellationToken alive = cancellation_.token();
  request.onProgress = [this, alive, url, generation](std::uint64_t received, std::optional<std::uint64_t> expected) {
    if (alive.isCancelled()) return;
    auto found = running_.find(url);
    if (found == running_.end() || found->second.generation != generation || !found->second.progress) return;
    if (!expected || *expected == 0) return;  // no share can be told without a length
    // Called through a copy: the handler may rebind this download, replacing itself.
    const Progress report = found->second.progress;
    report(std::min(1.0, static_cast<double>(received) / static_cast<double>(*expected)));
  };
  Running entry;
  entry.destination = destination;
  entry.progress = std::move(progress);
  entry.completion = std::move(completion);
  entry.generation = generation;
  running_[url] = std::move(entry);
  running_[url].task = client_->send(std::move(request), [this, alive, url, generation](http::HttpResult result) {
    if (alive.isCancelled()) return;
    finished(url, generation, std::move(result));
  });
}

bool DownloadManager::rebind(const std::string& key, Progress progress, Completion completion) {
  auto found = running_.find(key);
  if (found == running_.end()) return false;
  found->second.progress = std::move(progress);
  found->second.completion = std::move(completion);
  return true;
}

void DownloadManager::cancel(const std::string& key) {
  auto found = running_.find(key);
  if (found == running_.end()) return;
  Running entry = std::move(found->second);
  running_.erase(found);
  entry.task.cancel();
  removeQuietly(entry.destination);
}

void DownloadManager::finished(const std::string& key, std::uint64_t generation, http::HttpResult result) {
  auto found = running_.find(key);
  if (found == running_.end() || found->second.generation != generation) return;  // cancelled or replaced
  Running entry = std::move(found->second);
  running_.erase(found);

  std::optional<std::string> error;
  if (auto* failure = std::get_if<http::HttpError>(&result)) {
    error = failure->what();
  } else {
    const auto& response = std::get<http::HttpResponse>(result);
    if (response.statusCode < 200 || response.statusCode > 299) {
      error = "the server answered " + std::to_string(response.statusCode);
    } else if (response.downloadedFile) {
      if (auto suggested = response.header("Content-Disposition")) useSuggestedName(entry.destination, *suggested);
      std::error_code moved;
      std::filesystem::rename(*response.downloadedFile, entry.destination, moved);
      if (moved) error = "cannot write " + entry.destination.string() + ": " + moved.message();
    } else {
      error = "the download left no file";
    }
    if (response.downloadedFile && error) removeQuietly(*response.downloadedFile);
  }
  if (error) removeQuietly(entry.destination);
  if (!entry.completion) return;
  if (error) {
    entry.completion(std::nullopt, error);
  } else {
    entry.completion(entry.destination, std::nullopt);
  }
}

}  // namespace wombat

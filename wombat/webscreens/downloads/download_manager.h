#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/http/http_client.h"
#include "wombat/platform/runloop/cancellation.h"

namespace wombat {

/// Runs file downloads over the HTTP client, keyed by the request URL's text: each can be looked
/// up while it runs, have its handlers replaced, or be cancelled. A download is written to a
/// staging file of the destination's folder and moved onto the destination only once complete;
/// when the server names the file (Content-Disposition), the cleaned name, numbered if taken, is
/// used instead.
/// Handlers run on the main queue; the manager is used from the main thread only.
class DownloadManager {
 public:
  /// The share of the body received, 0 to 1.
  using Progress = std::function<void(double fraction)>;
  /// The downloaded file, or the text of the failure.
  using Completion = std::function<void(std::optional<std::filesystem::path> file, std::optional<std::string> error)>;

  /// The manager of the process, over the shared HTTP client.
  static DownloadManager& shared();

  explicit DownloadManager(http::HttpClient& client = http::HttpClient::shared());
  ~DownloadManager();
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  /// Starts downloading `url` onto `destination`, which the caller has reserved (it may exist,
  /// empty): on success the file replaces it; on failure or cancel the reserved file is removed.
  /// The download fails once nothing has arrived for `idleTimeout`, however long it runs.
  /// A download already running under the same key keeps running and takes the new handlers.
  void download(const std::string& url, const std::filesystem::path& destination, std::chrono::milliseconds idleTimeout,
                Progress progress, Completion completion);
  /// Whether a download runs under `key` (the request URL's text).
  bool isRunning(const std::string& key) const { return running_.count(key) > 0; }
  /// Replaces the handlers of the download running under `key`; false when none runs.
  bool rebind(const std::string& key, Progress progress, Completion completion);
  /// Stops the download running under `key` and forgets it; its handlers are not called.
  void cancel(const std::string& key);

 private:
  struct Running {
    http::HttpTask task;
    std::filesystem::path destination;
    Progress progress;
    Completion completion;
    std::uint64_t generation = 0;
  };
  void finished(const std::string& key, std::uint64_t generation, http::HttpResult result);

  http::HttpClient* client_;
  std::map<std::string, Running> running_;
  std::uint64_t nextGeneration_ = 0;
  runloop::CancellationSource cancellation_;
};

}  // namespace wombat

#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/webscreens/downloads/download_file_name.h"
#include "wombat/webscreens/downloads/download_manager.h"

namespace wombat {

/// Downloads the attachments of chat messages into the library's Downloads folder and tells,
/// per remote URL text, how far each is. Finished downloads are remembered in the user defaults,
/// in one dictionary (remote URL text -> local file path) under a key of the service's own, so a
/// file downloaded once shows as downloaded after a restart and no URL can touch another setting.
/// The folder and every file in it are the user's alone (0700, 0600). Main thread only.
class DownloadService {
 public:
  /// Where the download of one URL stands.
  struct State {
    enum class Kind { progress, done, error, none };
    Kind kind = Kind::none;
    /// For `progress`: the share done, 0 to 100, fraction dropped.
    int percent = 0;
    /// For `done`: the local file.
    std::filesystem::path file;
    /// For `error`: what went wrong.
    std::string message;

    static State progress(int percent) { return State{Kind::progress, percent, {}, {}}; }
    static State done(std::filesystem::path file) { return State{Kind::done, 0, std::move(file), {}}; }
    static State error(std::string message) { return State{Kind::error, 0, {}, std::move(message)}; }
    static State none() { return State{}; }
    friend bool operator==(const State&, const State&) = default;
  };

  /// The service of the process: the Downloads folder of `defaultDownloadsFolder()`, the
  /// standard defaults and the shared download manager.
  static DownloadService& shared();
  /// "<host folder name>/wombat/Downloads" in the user's cache directory ($XDG_CACHE_HOME when it
  /// is absolute, else ~/.cache of $HOME or of the user's entry); empty when the user has no home
  /// folder, and then every download fails with an error state.
  static std::filesystem::path defaultDownloadsFolder();

  DownloadService(std::filesystem::path downloadsFolder, std::shared_ptr<storage::UserDefaults> defaults,
                  DownloadManager& manager);
  DownloadService(const DownloadService&) = delete;
  DownloadService& operator=(const DownloadService&) = delete;

  /// Starts downloading `url` into a file of its own, or records an error state for a URL that
  /// cannot be requested or a file that cannot be made.
  void startDownload(const std::string& url);
  /// Stops the running download of `url`, if any, and sets its state to none.
  void cancel(const std::string& url);
  /// The state cell of `url`, made on first use: a file of our Downloads folder named by the
  /// text itself is done (a cell that is not kept); else the kept cell; else a running download
  /// (progress 0, its handlers taken over); else a stored file that still exists (done); else
  /// `initialState`.
  rx::ReadOnlyCell<State> getFileState(const std::string& url, const State& initialState);
  /// Records that the file of `remoteUrl` is already on the device.
  void addExistingFile(const std::filesystem::path& localFile, const std::string& remoteUrl);
  /// Forgets the download of `url`: stops it when it runs, deletes its file when done (a file of
  /// the Downloads folder only), removes the stored entry and the cell. Nothing for a URL without
  /// a cell.
  void removeFile(const std::string& url);
  /// `getFileState` with the initial state none.
  rx::ReadOnlyCell<State> fileStateCell(const std::string& url) { return getFileState(url, State::none()); }
  /// The current state of that cell.
  std::optional<State> currentFileState(const std::string& url) { return fileStateCell(url).value(); }

  const std::filesystem::path& downloadsFolder() const { return folder_; }

 private:
  rx::Cell<State>& keptCell(const std::string& url, const State& initialState);
  void put(const std::string& url, const State& state);
  void bindHandlers(const std::string& url, const std::string& key);
  DownloadManager::Progress progressHandler(const std::string& url);
  DownloadManager::Completion completionHandler(const std::string& url);
  std::optional<std::filesystem::path> localFileInFolder(const std::string& text) const;
  std::optional<std::string> storedFile(const std::string& url) const;
  void remember(const std::string& url, const std::filesystem::path& file);
  /// Removes only the service's own record of `url`.
  void forget(const std::string& url);

  std::filesystem::path folder_;
  std::shared_ptr<storage::UserDefaults> defaults_;
  DownloadManager* manager_;
  std::map<std::string, rx::Cell<State>> downloadState_;
  runloop::CancellationSource cancellation_;
};

}  // namespace wombat

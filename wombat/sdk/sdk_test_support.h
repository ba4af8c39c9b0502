#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/platform/http/http_client.h"
#include "wombat/platform/notifications/notification_center.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/sdk/headless_chat_ui.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/wombat.h"

namespace wombat::sdk_test {

/// User defaults in a fresh temporary folder for the test's life.
class ScopedDefaultsFolder {
 public:
  ScopedDefaultsFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wombat-sdk-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    storage::UserDefaults::setDirectory(path_);
    storage::UserDefaults::setDataHome(home());
  }
  ~ScopedDefaultsFolder() {
    storage::UserDefaults::setDirectory({});
    storage::UserDefaults::setDataHome({});
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    removedFolders().paths.push_back(path_);
  }
  const std::filesystem::path& path() const { return path_; }
  /// The data home the app groups' folders lie in.
  std::filesystem::path home() const { return path_ / "home"; }

 private:
  // WebKit keeps a process's page data where its first engine was made, and its storage process
  // may write there after the test that made the folder removed it: every removed folder is
  // removed again when the test program ends, whether its tests passed or failed.
  struct RemovedFolders {
    std::vector<std::filesystem::path> paths;
    ~RemovedFolders() {
      std::error_code ignored;
      for (const auto& path : paths) std::filesystem::remove_all(path, ignored);
    }
  };
  static RemovedFolders& removedFolders() {
    static RemovedFolders folders;
    return folders;
  }

  std::filesystem::path path_;
};

/// A notification centre that answers at once and records what it was asked.
class RecordingCenter final : public notifications::NotificationCenter {
 public:
  void add(notifications::NotificationRequest request, AddCompletion completion = {}) override {
    std::lock_guard<std::mutex> lock(mutex);
    added.push_back(std::move(request));
    if (completion) completion(std::nullopt);
  }
  void getDeliveredNotifications(DeliveredCompletion completion) override {
    std::vector<notifications::DeliveredNotification> copy;
    {
      std::lock_guard<std::mutex> lock(mutex);
      copy = delivered;
    }
    completion(copy);
  }
  void removeDeliveredNotifications(std::vector<std::string> identifiers) override {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& id : identifiers) removed.push_back(id);
  }
  void removeAllDeliveredNotifications() override {}
  void removePendingNotificationRequests(std::vector<std::string>) override {}
  void setWillPresent(WillPresent) override {}

  /// Adds a delivered notification with this identifier and user information.
  void deliver(std::string identifier, notifications::UserInfo info) {
    notifications::DeliveredNotification n;
    n.request.identifier = std::move(identifier);
    n.request.content.userInfo = std::move(info);
    std::lock_guard<std::mutex> lock(mutex);
    delivered.push_back(std::move(n));
  }

  std::mutex mutex;
  std::vector<notifications::NotificationRequest> added;
  std::vector<notifications::DeliveredNotification> delivered;
  std::vector<std::string> removed;
};

/// A delivered notification carrying `info`.
inline notifications::DeliveredNotification notificationWith(notifications::UserInfo info) {
  notifications::DeliveredNotification n;
  n.request.identifier = "req";
  n.request.content.userInfo = std::move(info);
  return n;
}

/// A runtime of its own over fresh repositories (stored keys in the standard suite of the
/// test's folder) and the headless chat; make it after the defaults folder.
struct RuntimeGraph {
  explicit RuntimeGraph(std::shared_ptr<RealtimeChannel> realtime = nullptr, AppStateService* appState = nullptr,
                        http::HttpClient* httpClient = nullptr)
      : repositories(SdkRepositories::make(storage::UserDefaults::standard())) {
    SdkApp::Environment environment;
    environment.repositories = repositories;
    environment.ui = ui;
    environment.realtime = std::move(realtime);
    environment.appState = appState;
    environment.httpClient = httpClient;
    app = std::make_unique<SdkApp>(std::move(environment));
  }

  /// Publishes (or with false removes) messenger settings: the library counts as set up.
  void setInitialised(bool initialised) const {
    repositories.messenger->update(initialised ? std::optional<Messenger>(Messenger()) : std::nullopt);
  }

  SdkRepositories repositories;
  std::shared_ptr<HeadlessChatUiFactory> ui = std::make_shared<HeadlessChatUiFactory>();
  std::unique_ptr<SdkApp> app;
};

/// The port of `client`'s end of its kept connection to `service`, from a request of its own that
/// the stand-in answers (0 when none was answered): a later request sent through `client` while
/// that connection is idle comes over it, one sent through another client does not.
inline std::uint16_t keptConnectionPort(http::HttpClient& client, local_service::LocalService& service,
                                        runloop::MainQueue& queue) {
  const std::string probe = "kept-connection-probe-" + std::to_string(service.requestCount());
  bool answered = false;
  http::HttpRequest request;
  request.url = service.origin() + "/" + probe;
  client.send(std::move(request), [&](const http::HttpResult&) { answered = true; });
  if (!queue.runUntil([&] { return answered; }, std::chrono::seconds(10))) return 0;
  for (const auto& seen : service.requests()) {
    if (seen.path == "/" + probe) return seen.clientPort;
  }
  return 0;
}

/// The outcome of one facade call that takes a success and an error handler: "no answer" until
/// a handler runs, then empty for success or the error text.
struct HandlerOutcome {
  bool done = false;
  std::string error = "no answer";

  Wombat::SuccessHandler success() {
    return [this] {
      error.clear();
      done = true;
    };
  }
  Wombat::ErrorHandler failure() {
    return [this](const std::string& why) {
      error = why;
      done = true;
    };
  }
};

}  // namespace wombat::sdk_test

#pragma once

// Builders and a temporary store for the state tests.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/model/message.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/state/message_list.h"

namespace wombat::testsupport {

/// A store folder of its own for the life of a test; the process-wide folder points at it.
class TemporaryStore {
 public:
  TemporaryStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wombat-state-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::temp_directory_path();
    storage::UserDefaults::setDirectory(root_ / "store");
    storage::UserDefaults::setDataHome(root_ / "home");
  }
  ~TemporaryStore() {
    storage::UserDefaults::setDirectory({});
    storage::UserDefaults::setDataHome({});
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TemporaryStore(const TemporaryStore&) = delete;
  TemporaryStore& operator=(const TemporaryStore&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

inline std::shared_ptr<Message> makeMessage(std::string id, std::optional<std::string> conversation = std::nullopt,
                                            std::int64_t randomId = 0, std::string type = "reply_admin",
                                            std::int64_t created = 0) {
  auto message = std::make_shared<Message>();
  message->id = std::move(id);
  message->randomId = randomId;
  message->type = std::move(type);
  message->created = created;
  message->conversation = std::move(conversation);
  message->from = JsonValue::string("");
  return message;
}

inline Dialog makeDialog(std::string id, std::int64_t lastUpdate = 0,
                         std::optional<std::int64_t> expirationTime = std::nullopt, std::string type = "chat") {
  Dialog dialog;
  dialog.id = std::move(id);
  dialog.type = std::move(type);
  dialog.partLast = makeMessage("last-of-" + dialog.id, dialog.id);
  dialog.lastAdmin = std::make_shared<Admin>();
  dialog.lastAdmin->type = "admin";
  dialog.lastUpdate = lastUpdate;
  dialog.expirationTime = expirationTime;
  return dialog;
}

/// The ids of a message list, in order.
inline std::vector<std::string> messageIds(const MessageList& list) {
  std::vector<std::string> result;
  for (const auto& message : list) result.push_back(message->id);
  return result;
}

}  // namespace wombat::testsupport

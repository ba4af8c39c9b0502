#pragma once

#include <memory>
#include <optional>
#include <string>

#include "wombat/api/network_settings.h"
#include "wombat/platform/rx/disposable.h"

namespace console_host {

/// A message the user writes: a new dialog, then the reply in it (the chat screen's job in a
/// host with screens; the console host has none).
class UserMessage {
 public:
  bool finished() const { return finished_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::string& dialogId() const { return dialogId_; }

 private:
  friend std::shared_ptr<UserMessage> sendUserMessage(std::shared_ptr<wombat::NetworkSettings>, const std::string&);
  bool finished_ = false;
  std::optional<std::string> error_;
  std::string dialogId_;
  std::shared_ptr<void> client_;
  wombat::rx::DisposeBag bag_;
};

/// Starts a dialog with `text` and replies `text` in it under `settings`.
std::shared_ptr<UserMessage> sendUserMessage(std::shared_ptr<wombat::NetworkSettings> settings, const std::string& text);

}  // namespace console_host

#pragma once

#include <memory>
#include <string>

#include "wombat/sdk/chat_ui.h"

namespace wombat {

class ReachabilityService;

/// The chat's real screens as the runtime makes them: a new `SdkFlow` for each opening, the chat
/// window, and the pop-up card over the host's key window.
class ChatScreensFactory final : public ChatUiFactory {
 public:
  /// Flows made by this factory read the network state from `reachability` (the process service
  /// when null).
  explicit ChatScreensFactory(ReachabilityService* reachability = nullptr) : reachability_(reachability) {}

  std::shared_ptr<flow::Flow> makeChatFlow(SdkApp& app) override;
  std::shared_ptr<ChatWindow> makeChatWindow() override;
  bool presentPopup(SdkApp& app, const std::string& popupId) override;

 private:
  ReachabilityService* reachability_;
};

}  // namespace wombat

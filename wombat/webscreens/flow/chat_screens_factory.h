#pragma once

#include <memory>
#include <string>

#include "wombat/sdk/chat_ui.h"
#include "wombat/webscreens/pages/web_view.h"

namespace wombat {

class DownloadService;
class ReachabilityService;

/// The chat's real screens as the runtime makes them: a new `SdkFlow` for each opening, the chat
/// window, and the pop-up card over the host's key window.
class ChatScreensFactory final : public ChatUiFactory {
 public:
  /// Flows made by this factory read the network state from `reachability` (their runtime's when
  /// null), download the chat's attachments with `downloads` (none: attachments do nothing) and
  /// run their pages on engines of `makeEngine` (empty: the real engine).
  explicit ChatScreensFactory(ReachabilityService* reachability = nullptr, DownloadService* downloads = nullptr,
                              WebEngineFactory makeEngine = {})
      : reachability_(reachability), downloads_(downloads), makeEngine_(std::move(makeEngine)) {}

  std::shared_ptr<flow::Flow> makeChatFlow(SdkApp& app) override;
  std::shared_ptr<ChatWindow> makeChatWindow() override;
  bool presentPopup(SdkApp& app, const std::string& popupId) override;

 private:
  ReachabilityService* reachability_;
  DownloadService* downloads_;
  WebEngineFactory makeEngine_;
};

}  // namespace wombat

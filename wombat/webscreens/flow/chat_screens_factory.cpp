/*
 * Passes the factory's stored services on to the screens: directly to a new chat flow, through a
 * web view environment to a pop-up.
 */
#include "wombat/webscreens/flow/chat_screens_factory.h"

#include "wombat/navigation/chat_ui_window.h"
#include "wombat/webscreens/flow/sdk_flow.h"
#include "wombat/webscreens/popup/popup_view_controller.h"

namespace wombat {

std::shared_ptr<flow::Flow> ChatScreensFactory::makeChatFlow(SdkApp& app) {
  return std::make_shared<SdkFlow>(app, reachability_, downloads_, makeEngine_);
}

// Without the `wombat::` qualifier the name would find this member and recurse without end.
std::shared_ptr<ChatWindow> ChatScreensFactory::makeChatWindow() { return wombat::makeChatWindow(); }

bool ChatScreensFactory::presentPopup(SdkApp& app, const std::string& popupId) {
  WebViewEnvironment environment;
  // Unlike `makeChatFlow`, this does not pass `downloads_` on.
  environment.reachability = reachability_;
  environment.makeEngine = makeEngine_;
  return presentPopupOverKeyWindow(popupId, runtimeEnvironment(app, std::move(environment)));
}

}  // namespace wombat

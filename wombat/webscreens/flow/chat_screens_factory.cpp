#include "wombat/webscreens/flow/chat_screens_factory.h"

#include "wombat/navigation/chat_ui_window.h"
#include "wombat/webscreens/flow/sdk_flow.h"

namespace wombat {

std::shared_ptr<flow::Flow> ChatScreensFactory::makeChatFlow(SdkApp& app) {
  return std::make_shared<SdkFlow>(app, reachability_);
}

std::shared_ptr<ChatWindow> ChatScreensFactory::makeChatWindow() { return wombat::makeChatWindow(); }

bool ChatScreensFactory::presentPopup(const std::string&) {
  // The pop-up card comes with the dialog screens; until then nothing is shown.
  return false;
}

}  // namespace wombat

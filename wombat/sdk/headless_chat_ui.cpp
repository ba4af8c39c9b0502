/*
 * Drives the chat without views: navigate turns the app's SdkSteps into changes on a navigation
 * stack, and steps of another type are ignored. The factory makes that flow for the app and keeps
 * the newest one in lastFlow, so a caller can look at its stack. Pop-ups are only recorded, and
 * refused while hasKeyWindow is false.
 */
#include "wombat/sdk/headless_chat_ui.h"

#include "wombat/screens_core/sdk_step.h"
#include "wombat/sdk/sdk_app.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace wombat {

flow::FlowContributors HeadlessChatFlow::navigate(const flow::Step& step) {
  const SdkStep* sdkStep = step.as<SdkStep>();
  if (!sdkStep) return flow::FlowContributors::none();
  switch (sdkStep->kind()) {
    case SdkStep::Kind::openChat:
      // The message list goes on last and so ends up as the top of the stack.
      navigation_->push(ChatScreenKind::start);
      navigation_->push(ChatScreenKind::messageList);
      return flow::FlowContributors::none();
    case SdkStep::Kind::messageList:
      navigation_->push(ChatScreenKind::messageList);
      return flow::FlowContributors::none();
    case SdkStep::Kind::dialogList:
      navigation_->push(ChatScreenKind::dialogList);
      return flow::FlowContributors::none();
    case SdkStep::Kind::closeChat:
      // The stack is emptied first, so finishChatFlow runs with no screens left on it.
      navigation_->clear();
      app_->finishChatFlow();
      return flow::FlowContributors::end(flow::NoneStep{});
    default:
      return flow::FlowContributors::none();
  }
}

std::shared_ptr<flow::Flow> HeadlessChatUiFactory::makeChatFlow(SdkApp& app) {
  lastFlow = std::make_shared<HeadlessChatFlow>(app);
  return lastFlow;
}

bool HeadlessChatUiFactory::presentPopup(SdkApp&, const std::string& popupId) {
  if (!hasKeyWindow) return false;
  presentedPopups.push_back(popupId);
  return true;
}

}  // namespace wombat

/*
 * Fits view-layer windows to the chat flow's window interface and chooses the window for a new
 * chat. Root controllers pass straight through to the ui functions, with a cast where the flow's
 * type meets the view layer's.
 */
#include "wombat/navigation/chat_ui_window.h"

#include <algorithm>

#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat {

// The ui:: prefix is needed: inside the class the bare name would find this member itself.
std::shared_ptr<flow::Presentable> PlainChatWindow::rootViewController() const { return ui::rootViewController(*this); }

void PlainChatWindow::setRootViewController(std::shared_ptr<flow::Presentable> root) {
  ui::setRootViewController(*this, std::dynamic_pointer_cast<ui::ViewController>(root));
}

ChatUIWindow::ChatUIWindow(const ui::Rect& frame) : PlainChatWindow(frame) {
  setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::light);
  setBackgroundColor(ui::Color::white());
}

std::shared_ptr<ChatUIWindow> ChatUIWindow::make() { return make(ui::Screen::main().bounds()); }

std::shared_ptr<ChatWindow> makeChatWindow(const ui::Application& application) {
  const auto& scenes = application.connectedScenes();
  auto active = std::find_if(scenes.begin(), scenes.end(), [](const ui::Scene& scene) {
    return scene.activationState == ui::SceneActivationState::foregroundActive;
  });
  // Only the first active scene counts; if it is no window scene, later ones are not tried.
  if (active != scenes.end() && active->isWindowScene) return std::make_shared<PlainChatWindow>(active->bounds);
  return ChatUIWindow::make();
}

}  // namespace wombat

#pragma once

#include <memory>

#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/window.h"
#include "wombat/sdk/chat_ui.h"

namespace wombat {

/// A view-layer window as the runtime holds its chat window: the root is the chat flow's navigation
/// controller. As such it is the plain window made on the host's foreground window scene.
class PlainChatWindow : public ui::Window, public ChatWindow {
 public:
  explicit PlainChatWindow(const ui::Rect& frame) : ui::Window(frame) {}

  std::shared_ptr<flow::Presentable> rootViewController() const override;
  /// Makes `root` the window's root controller; a presentable that is no view controller (or null)
  /// clears the root.
  void setRootViewController(std::shared_ptr<flow::Presentable> root) override;
  void makeKeyAndVisible() override { ui::Window::makeKeyAndVisible(); }
};

/// The chat's own window: always in the light appearance on a white background, whatever the
/// system's appearance. Create with `make`.
class ChatUIWindow final : public PlainChatWindow {
 public:
  explicit ChatUIWindow(const ui::Rect& frame);

  static std::shared_ptr<ChatUIWindow> make(const ui::Rect& frame) { return std::make_shared<ChatUIWindow>(frame); }
  /// A window over the main screen's bounds.
  static std::shared_ptr<ChatUIWindow> make();
};

/// The window for a new chat: a plain window over the first foreground-active scene when that is a
/// window scene, else a `ChatUIWindow` over the main screen.
std::shared_ptr<ChatWindow> makeChatWindow(const ui::Application& application = ui::Application::shared());

}  // namespace wombat

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/flow/flow.h"

namespace wombat {

class SdkApp;

/// What a screen of the chat shows, as far as the runtime and the push code ask.
enum class ChatScreenKind { start, messageList, dialogList, other };

/// A screen on the chat's navigation stack.
class ChatScreen {
 public:
  virtual ~ChatScreen() = default;
  virtual ChatScreenKind kind() const = 0;
};

/// The root of the chat flow: a navigation controller and its stack of screens, last on top.
class ChatNavigation : public flow::Presentable {
 public:
  virtual std::vector<std::shared_ptr<ChatScreen>> stack() const = 0;
};

/// A window that shows the chat over the host's interface while the chat is open.
class ChatWindow {
 public:
  virtual ~ChatWindow() = default;
  /// The controller at the root of the window (the chat flow's navigation controller).
  virtual std::shared_ptr<flow::Presentable> rootViewController() const = 0;
  virtual void setRootViewController(std::shared_ptr<flow::Presentable> root) = 0;
  /// Makes the window the key window and shows it.
  virtual void makeKeyAndVisible() = 0;
};

/// Makes the visual parts of the chat that the runtime starts: the chat flow, its window and
/// the pop-up screens. The screens of the chat fill it in; a headless one serves until then.
class ChatUiFactory {
 public:
  virtual ~ChatUiFactory() = default;
  /// A new chat flow; on the close step it must call `app.finishChatFlow()`.
  virtual std::shared_ptr<flow::Flow> makeChatFlow(SdkApp& app) = 0;
  /// A new window for the chat.
  virtual std::shared_ptr<ChatWindow> makeChatWindow() = 0;
  /// Presents the pop-up screen of `popupId` of `app` over the key window; false when there is none.
  virtual bool presentPopup(SdkApp& app, const std::string& popupId) = 0;
};

}  // namespace wombat

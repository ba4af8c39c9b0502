#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/sdk/chat_ui.h"

namespace wombat {

/// A screen without a view: only its kind.
class HeadlessScreen final : public ChatScreen {
 public:
  explicit HeadlessScreen(ChatScreenKind kind) : kind_(kind) {}
  ChatScreenKind kind() const override { return kind_; }

 private:
  ChatScreenKind kind_;
};

/// A navigation stack without views.
class HeadlessNavigation final : public ChatNavigation {
 public:
  std::vector<std::shared_ptr<ChatScreen>> stack() const override { return stack_; }
  void push(ChatScreenKind kind) { stack_.push_back(std::make_shared<HeadlessScreen>(kind)); }
  void clear() { stack_.clear(); }

 private:
  std::vector<std::shared_ptr<ChatScreen>> stack_;
};

/// A window without pixels.
class HeadlessWindow final : public ChatWindow {
 public:
  std::shared_ptr<flow::Presentable> rootViewController() const override { return root_; }
  void setRootViewController(std::shared_ptr<flow::Presentable> root) override { root_ = std::move(root); }
  void makeKeyAndVisible() override { keyAndVisible_ = true; }
  bool isKeyAndVisible() const { return keyAndVisible_; }

 private:
  std::shared_ptr<flow::Presentable> root_;
  bool keyAndVisible_ = false;
};

/// The chat flow without screens: the open step shows the start screen and the message list,
/// the dialog-list step shows the list, the close step ends the chat as the real flow does.
class HeadlessChatFlow final : public flow::Flow {
 public:
  explicit HeadlessChatFlow(SdkApp& app) : app_(&app), navigation_(std::make_shared<HeadlessNavigation>()) {}
  std::shared_ptr<flow::Presentable> root() const override { return navigation_; }
  flow::FlowContributors navigate(const flow::Step& step) override;
  const std::shared_ptr<HeadlessNavigation>& navigation() const { return navigation_; }

 private:
  SdkApp* app_;
  std::shared_ptr<HeadlessNavigation> navigation_;
};

/// The headless stand-in for the chat screens; it records the pop-ups it was asked to show.
class HeadlessChatUiFactory final : public ChatUiFactory {
 public:
  std::shared_ptr<flow::Flow> makeChatFlow(SdkApp& app) override;
  std::shared_ptr<ChatWindow> makeChatWindow() override { return std::make_shared<HeadlessWindow>(); }
  bool presentPopup(SdkApp& app, const std::string& popupId) override;

  /// Whether a key window with a root exists (pop-ups need one).
  bool hasKeyWindow = true;
  std::vector<std::string> presentedPopups;
  std::shared_ptr<HeadlessChatFlow> lastFlow;
};

}  // namespace wombat

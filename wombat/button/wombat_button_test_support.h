#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/button/hoverix_test_support.h"
#include "wombat/button/wombat_button.h"
#include "wombat/platform/storage/user_defaults.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/sdk/sdk_test_support.h"

namespace wombat::chatbuttontest {

/// A shown window with a host view and conversation state of its own in fresh defaults; the
/// chat button it makes records how it opens the chat.
struct ChatButtonFixture : hoverixtest::ButtonFixture {
  sdk_test::ScopedDefaultsFolder folder;
  SdkRepositories repositories = SdkRepositories::make(storage::UserDefaults::standard());
  int chatOpenings = 0;
  std::vector<std::optional<std::string>> preparedDialogs;
  int flowsOpened = 0;

  ChatButtonContext context() {
    ChatButtonContext context;
    context.repositories = repositories;
    context.openChat = [this] { ++chatOpenings; };
    context.prepareDialogOpening = [this](const std::optional<std::string>& id) {
      preparedDialogs.push_back(id);
      return rx::Observable<rx::Unit>::just(rx::Unit{});
    };
    context.createFlowAndOpen = [this] { ++flowsOpened; };
    return context;
  }

  /// A chat button in the host, placed by its first display pass.
  std::shared_ptr<WombatButton> makeButton() {
    auto button = WombatButton::make(context());
    put(button);
    return button;
  }

  /// A dialog with `unread` unread messages whose last message has `messageId`.
  static Dialog dialog(const std::string& id, int unread, const std::string& messageId, std::int64_t lastUpdate = 1) {
    Dialog d;
    d.id = id;
    d.userUnreadCount = unread;
    d.lastUpdate = lastUpdate;
    d.partLast = std::make_shared<Message>();
    d.partLast->id = messageId;
    d.partLast->body = "Hello " + id;
    d.lastAdmin = std::make_shared<Admin>();
    return d;
  }
};

}  // namespace wombat::chatbuttontest

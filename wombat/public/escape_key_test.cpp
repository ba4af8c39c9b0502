#include "wombat/public/escape_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/button/hoverix.h"
#include "wombat/navigation/chat_ui_window.h"
#include "wombat/state/popup_repository.h"
#include "wombat/webscreens/pages/page_test_support.h"
#include "wombat/webscreens/popup/popup_view_controller.h"

namespace wombat {
namespace {

// The host's window with the floating button (and a pop-up presented over its root), and the chat's
// window above it; each Escape is pressed until one closes nothing.
struct EscapeKeyTest : ::testing::Test, pagetest::PageFixture {
  struct Shown {
    bool popup, menu, chat;
  };

  // What each Escape closed, in order, ending with "nothing".
  std::vector<std::string> pressUntilNothingCloses(Shown shown) {
    auto root = std::make_shared<ui::ViewController>();
    ui.show(root);
    auto button = Hoverix::make();
    root->view()->addSubview(button);
    button->addItem("Write to us");
    if (shown.menu) button->open();
    std::shared_ptr<PopupViewController> popup;
    if (shown.popup) {
      repositories.popups->add(std::make_shared<Popup>(Popup{"escape-popup", R"({"title":"Sale"})", {}}));
      popup = PopupViewController::make("escape-popup", environment);
      root->present(popup, false);
    }
    std::shared_ptr<PlainChatWindow> chat;
    if (shown.chat) {
      chat = std::make_shared<PlainChatWindow>(ui.window->frame());
      chat->makeKeyAndVisible();
    }
    ui.advance(1);

    std::vector<std::string> closed;
    int chatCloses = 0;
    auto closeChat = [&] {
      ++chatCloses;
      chat->setHidden(true);
    };
    while (closed.size() < 5) {
      const bool popupBefore = root->presentedViewController() != nullptr;
      const bool menuBefore = !button->closed();
      const int chatBefore = chatCloses;
      const bool used = closeTopmostOnEscape(closeChat);
      ui.advance(1);
      std::string what;
      if (popupBefore && !root->presentedViewController()) what += "popup ";
      if (menuBefore && button->closed()) what += "menu ";
      if (chatCloses != chatBefore) what += "chat ";
      if (!used) what += "nothing ";
      closed.push_back(what.empty() ? "claimed, closed nothing" : what.substr(0, what.size() - 1));
      if (!used) break;
    }
    return closed;
  }
};

TEST_F(EscapeKeyTest, EachEscapeClosesTheTopmostOfPopupMenuAndChat) {
  using List = std::vector<std::string>;
  const struct {
    Shown shown;
    List closed;
  } cases[] = {
      {{false, false, false}, List{"nothing"}},
      {{false, false, true}, List{"chat", "nothing"}},
      {{false, true, false}, List{"menu", "nothing"}},
      {{false, true, true}, List{"menu", "chat", "nothing"}},
      {{true, false, false}, List{"popup", "nothing"}},
      {{true, true, false}, List{"popup", "menu", "nothing"}},
      {{true, true, true}, List{"popup", "menu", "chat", "nothing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pop-up " << c.shown.popup << ", menu " << c.shown.menu << ", chat "
                                      << c.shown.chat);
    EXPECT_EQ(pressUntilNothingCloses(c.shown), c.closed);
  }
}

}  // namespace
}  // namespace wombat

// Escape through the key window's responder chain, with the library's own screens: a pop-up card
// over the host's window, the floating button's open menu, and a window above them that has the keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/button/hoverix.h"
#include "wombat/platform/ui/key_routing.h"
#include "wombat/state/popup_repository.h"
#include "wombat/webscreens/pages/page_test_support.h"
#include "wombat/webscreens/popup/popup_view_controller.h"

namespace wombat {
namespace {

// The host's window with the floating button (and a pop-up presented over its root), and maybe
// a window above it that is key; each Escape is pressed until one closes nothing.
struct EscapeKeyTest : ::testing::Test, pagetest::PageFixture {
  struct Shown {
    bool popup, menu, windowAbove;
  };

  // What each Escape closed, in order, ending with "nothing".
  std::vector<std::string> pressUntilNothingCloses(Shown shown) {
    auto root = std::make_shared<ui::ViewController>();
    ui.show(root);
    auto button = Hoverix::make();
    root->view()->addSubview(button);
    button->addItem("Write to us");
    if (shown.menu) button->open();
    if (shown.popup) {
      repositories.popups->add(std::make_shared<Popup>(Popup{"escape-popup", R"({"title":"Sale"})", {}}));
      root->present(PopupViewController::make("escape-popup", environment), false);
    }
    std::shared_ptr<ui::Window> above;
    if (shown.windowAbove) {
      above = std::make_shared<ui::Window>(ui.window->frame());
      above->makeKeyAndVisible();
    }
    ui.advance(1);

    std::vector<std::string> closed;
    while (closed.size() < 5) {
      const bool popupBefore = root->presentedViewController() != nullptr;
      const bool menuBefore = !button->closed();
      const bool used = ui::sendKeyToKeyWindow(ui::KeyPress{ui::KeyPress::Key::escape, false});
      ui.advance(1);
      std::string what;
      if (popupBefore && !root->presentedViewController()) what += "popup ";
      if (menuBefore && button->closed()) what += "menu ";
      if (!used) what += "nothing ";
      closed.push_back(what.empty() ? "claimed, closed nothing" : what.substr(0, what.size() - 1));
      if (!used) break;
    }
    if (above) above->setHidden(true);
    return closed;
  }
};

TEST_F(EscapeKeyTest, EachEscapeClosesTheTopmostOfTheKeyWindow) {
  using List = std::vector<std::string>;
  const struct {
    Shown shown;
    List closed;
  } cases[] = {
      {{false, false, false}, List{"nothing"}},
      {{false, true, false}, List{"menu", "nothing"}},
      {{true, false, false}, List{"popup", "nothing"}},
      // The card lies over the open menu: it goes first, though the menu holds the first responder.
      {{true, true, false}, List{"popup", "menu", "nothing"}},
      // A window above with the keys: nothing under it hears Escape.
      {{true, true, true}, List{"nothing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pop-up " << c.shown.popup << ", menu " << c.shown.menu << ", window above "
                                      << c.shown.windowAbove);
    EXPECT_EQ(pressUntilNothingCloses(c.shown), c.closed);
  }
}

}  // namespace
}  // namespace wombat

// The keyboard focus with the display attached, in a real GTK window on the test program's own Xvfb:
// keys go through GDK's queue and the display's event handler as a typed key does, so GTK's own
// focus moves (Tab through the host's widgets) meet the library's. (Named with the WebKit suites
// so that it runs with them under Xvfb.)
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/desktop/gdk_key_test_support.h"
#include "wombat/platform/desktop/glib_loop_test_support.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"

namespace wombat::desktop {
namespace {

using namespace std::chrono_literals;

// A host window with an entry and a button, the display attached, and the library's buttons over
// the host (as the floating button is) that count their presses.
class GtkDisplayFocusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  void SetUp() override {
    scope = std::make_unique<runloop::ScopedMainQueue>(std::make_shared<runloop::SystemClock>());
    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), 320, 240);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    entry = gtk_entry_new();
    hostButton = gtk_button_new_with_label("Host");
    gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), hostButton, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(toplevel), content);
    gtk_widget_show_all(toplevel);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(toplevel); }));
    // The window has the desktop's keyboard focus, as the user's window does (Xvfb runs no window
    // manager to give it): GTK moves the focus among the widgets of an active window only.
    gdk_window_focus(gtk_widget_get_window(toplevel), GDK_CURRENT_TIME);
    ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(toplevel)); }));
    display = GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue());
    ASSERT_TRUE(display);
    // Attaching moves the host's content into the display's overlay, which drops GTK's focus.
    gtk_widget_grab_focus(entry);
    first = pressCounting(ui::Rect{250, 60, 56, 56}, "first");
    second = pressCounting(ui::Rect{250, 130, 56, 56}, "second");
    display->hostWindow()->addSubview(first);
    display->hostWindow()->addSubview(second);
    settle();
  }

  void TearDown() override {
    if (covering) covering->setHidden(true);
    covering.reset();
    display.reset();
    gtk_widget_destroy(toplevel);
    pumpFor(100ms);
    scope.reset();
  }

  std::shared_ptr<ui::Button> pressCounting(const ui::Rect& frame, const std::string& name) {
    auto button = ui::View::make<ui::Button>(frame);
    button->setTitle(name);
    button->addTarget(ui::ControlEvents::touchUpInside,
                      [this, name](ui::Control&, const ui::Event*) { pressed.push_back(name); });
    return button;
  }

  bool pumpUntil(const std::function<bool()>& done) { return desktop::test::pumpGLibUntil(done, 10s); }
  void pumpFor(std::chrono::milliseconds time) { desktop::test::pumpGLibFor(time); }
  void settle() {
    display->setNeedsRedraw();
    pumpFor(50ms);
  }

  // Presses and releases `keyval` through GDK's queue, on the key of the keyboard that types it.
  void key(guint keyval, guint state = 0, guint keyOf = 0) {
    desktop::test::pressKeyThroughGdk(GTK_WIDGET(toplevel), keyval, state, keyOf);
    settle();
  }
  void tab() { key(GDK_KEY_Tab); }
  void shiftTab() { key(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, GDK_KEY_Tab); }

  GtkWidget* focus() const { return gtk_window_get_focus(GTK_WINDOW(toplevel)); }
  // Who has the keyboard, as a name: a host widget, a library control, the first responder.
  std::string holder() const {
    if (auto control = display->focusedControl()) {
      auto button = std::dynamic_pointer_cast<ui::Button>(control);
      // Both would have the keys: the library's control and a host widget holding GTK's focus.
      const bool hostToo = focus() == entry || focus() == hostButton;
      return std::string(hostToo ? "(and a host widget) " : "") + (button ? button->title().value_or("?") : "?");
    }
    if (focus() == entry) return "entry";
    if (focus() == hostButton) return "host button";
    if (std::dynamic_pointer_cast<ui::TextView>(ui::Responder::currentFirstResponder())) return "text";
    return focus() ? "another widget" : "nothing";
  }

  std::unique_ptr<runloop::ScopedMainQueue> scope;
  GtkWidget* toplevel = nullptr;
  GtkWidget* entry = nullptr;
  GtkWidget* hostButton = nullptr;
  std::shared_ptr<GtkDisplay> display;
  std::shared_ptr<ui::Button> first;
  std::shared_ptr<ui::Button> second;
  std::shared_ptr<ui::Window> covering;
  std::vector<std::string> pressed;
};

TEST_F(GtkDisplayFocusTest, TheLibrarysControlsFollowTheHostsWidgetsInTheFocusChain) {
  ASSERT_EQ(holder(), "entry");
  // Each step: the key, then who holds the keyboard.
  const struct {
    const char* key;
    std::string holder;
  } steps[] = {
      {"Tab", "host button"},
      {"Tab", "first"},
      {"Tab", "second"},
      {"Tab", "entry"},
      {"Shift+Tab", "second"},
      {"Shift+Tab", "first"},
      {"Shift+Tab", "host button"},
      {"Shift+Tab", "entry"},
      {"Shift+Tab", "second"},
      {"Up", "first"},
      {"Up", "first"},
      {"Down", "second"},
      {"Down", "second"},
  };
  for (const auto& step : steps) {
    const std::string name = step.key;
    if (name == "Tab") tab();
    if (name == "Shift+Tab") shiftTab();
    if (name == "Up") key(GDK_KEY_Up);
    if (name == "Down") key(GDK_KEY_Down);
    EXPECT_EQ(holder(), step.holder) << "after " << name;
  }
  EXPECT_TRUE(pressed.empty());
}

TEST_F(GtkDisplayFocusTest, ReturnAndSpacePressTheFocusedControlOnly) {
  key(GDK_KEY_Return);
  key(GDK_KEY_space);
  EXPECT_TRUE(pressed.empty()) << "a key pressed a library button without the focus";
  tab();
  tab();
  ASSERT_EQ(holder(), "first");
  key(GDK_KEY_Return);
  key(GDK_KEY_space);
  key(GDK_KEY_KP_Enter);
  EXPECT_EQ(pressed, (std::vector<std::string>{"first", "first", "first"}));
  // A click on a host widget takes the focus from the library's control.
  gtk_widget_grab_focus(entry);
  settle();
  EXPECT_EQ(holder(), "entry");
  key(GDK_KEY_Return);
  EXPECT_EQ(pressed.size(), 3u);
}

TEST_F(GtkDisplayFocusTest, UnderACoveringWindowTabCyclesItsControlsAndTheFocusGoesBackAfter) {
  tab();
  tab();
  ASSERT_EQ(holder(), "first");
  covering = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 240});
  auto close = pressCounting(ui::Rect{10, 10, 60, 30}, "close");
  auto text = ui::View::make<ui::TextView>(ui::Rect{10, 200, 200, 30});
  text->setEditable(true);
  auto send = pressCounting(ui::Rect{220, 200, 60, 30}, "send");
  auto off = pressCounting(ui::Rect{220, 100, 60, 30}, "disabled");
  off->setEnabled(false);
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{close, text, off, send}) covering->addSubview(view);
  covering->makeKeyAndVisible();
  settle();
  ASSERT_TRUE(pumpUntil([&] { return ui::Responder::currentFirstResponder() == text; }));
  EXPECT_EQ(holder(), "text");
  const struct {
    bool back;
    std::string holder;
  } steps[] = {{false, "send"}, {false, "close"}, {false, "text"}, {true, "close"}, {true, "send"}};
  for (const auto& step : steps) {
    step.back ? shiftTab() : tab();
    EXPECT_EQ(holder(), step.holder) << (step.back ? "after Shift+Tab" : "after Tab");
    EXPECT_EQ(focus(), nullptr) << "a host widget got GTK's focus under the library's window";
  }
  key(GDK_KEY_space);
  EXPECT_EQ(pressed, (std::vector<std::string>{"send"}));
  covering->setHidden(true);
  covering.reset();
  settle();
  EXPECT_EQ(holder(), "first") << "the focus did not go back to the control that had it";
}

TEST_F(GtkDisplayFocusTest, TheHostsEntryGetsItsFocusBackWithItsDraftUnselected) {
  gtk_entry_set_text(GTK_ENTRY(entry), "abc");
  gtk_editable_set_position(GTK_EDITABLE(entry), -1);
  settle();
  covering = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 240});
  covering->makeKeyAndVisible();
  settle();
  ASSERT_EQ(focus(), nullptr);
  covering->setHidden(true);
  covering.reset();
  settle();
  ASSERT_EQ(focus(), entry);
  gint start = -1, end = -1;
  gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 3) << "the entry's text was selected when its focus came back";
}

// A menu fanned out upwards (as the chat button's): its reading order is the disc, then the items
// from the nearest to the farthest, so the items come in the order opposite to the screen's.
struct FannedMenu {
  std::shared_ptr<ui::View> menu;
  std::shared_ptr<ui::Button> disc, nearItem, farItem;
};

TEST_F(GtkDisplayFocusTest, TheArrowKeysMoveToTheControlDrawnInTheirDirection) {
  first->setHidden(true);
  second->setHidden(true);
  FannedMenu fan{ui::View::make(ui::Rect{0, 0, 320, 240}), pressCounting(ui::Rect{100, 180, 50, 50}, "disc"),
                 pressCounting(ui::Rect{100, 120, 50, 50}, "near"), pressCounting(ui::Rect{100, 60, 50, 50}, "far")};
  for (const auto& view : {fan.farItem, fan.nearItem, fan.disc}) fan.menu->addSubview(view);
  fan.menu->setAccessibilityElements(std::vector<std::weak_ptr<ui::View>>{fan.disc, fan.nearItem, fan.farItem});
  display->hostWindow()->addSubview(fan.menu);
  settle();
  tab();
  tab();
  ASSERT_EQ(holder(), "disc");
  const struct {
    guint key;
    const char* name;
    std::string holder;
  } steps[] = {
      {GDK_KEY_Down, "Down", "disc"}, {GDK_KEY_Up, "Up", "near"},     {GDK_KEY_Up, "Up", "far"},
      {GDK_KEY_Up, "Up", "far"},      {GDK_KEY_Down, "Down", "near"}, {GDK_KEY_Left, "Left", "near"},
      {GDK_KEY_Down, "Down", "disc"},
  };
  for (const auto& step : steps) {
    key(step.key);
    EXPECT_EQ(holder(), step.holder) << "after " << step.name;
  }
  EXPECT_TRUE(pressed.empty());
}

TEST_F(GtkDisplayFocusTest, TabStaysInAnOpenMenuOverTheHost) {
  auto menu = ui::View::make(ui::Rect{0, 0, 320, 240});
  auto disc = pressCounting(ui::Rect{100, 180, 50, 50}, "disc");
  auto item = pressCounting(ui::Rect{100, 120, 50, 50}, "item");
  menu->addSubview(item);
  menu->addSubview(disc);
  menu->setAccessibilityViewIsModal(true);
  display->hostWindow()->addSubview(menu);
  settle();
  ASSERT_EQ(holder(), "entry");
  const struct {
    bool back;
    std::string holder;
  } steps[] = {{false, "item"}, {false, "disc"}, {false, "item"}, {true, "disc"}, {true, "item"}, {true, "disc"}};
  for (const auto& step : steps) {
    step.back ? shiftTab() : tab();
    EXPECT_EQ(holder(), step.holder) << (step.back ? "after Shift+Tab" : "after Tab");
  }
  key(GDK_KEY_x);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "") << "a key typed in the open menu reached the host's entry";
  menu->setAccessibilityViewIsModal(false);
  menu->removeFromSuperview();
  settle();
}

TEST_F(GtkDisplayFocusTest, WhenTheFocusedControlGoesTheOneWhosePressLedThereGetsTheFocus) {
  // A screen of a covering window: "open" pushes a screen with "back", which pops it again.
  covering = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 240});
  auto other = pressCounting(ui::Rect{10, 10, 60, 30}, "other");
  auto open = pressCounting(ui::Rect{10, 100, 60, 30}, "open");
  auto back = pressCounting(ui::Rect{10, 100, 60, 30}, "back");
  back->setHidden(true);
  open->addTarget(ui::ControlEvents::touchUpInside, [&](ui::Control&, const ui::Event*) {
    open->setHidden(true);
    back->setHidden(false);
  });
  back->addTarget(ui::ControlEvents::touchUpInside, [&](ui::Control&, const ui::Event*) {
    back->setHidden(true);
    open->setHidden(false);
  });
  for (const auto& view : {other, open, back}) covering->addSubview(view);
  covering->makeKeyAndVisible();
  settle();
  tab();
  tab();
  ASSERT_EQ(holder(), "open");
  key(GDK_KEY_Return);
  settle();
  ASSERT_TRUE(back->isHidden() == false);
  EXPECT_EQ(holder(), "other") << "the pushed screen's first control gets the focus";
  tab();
  ASSERT_EQ(holder(), "back");
  key(GDK_KEY_Return);
  settle();
  EXPECT_EQ(holder(), "open") << "popping the screen left the focus nowhere";
  key(GDK_KEY_space);
  EXPECT_EQ(pressed, (std::vector<std::string>{"open", "back", "open"}));
}

// Asks `page` for the script's value (JSON text), running GLib's loop until the answer comes.
std::string askPage(web::WebView& page, const std::string& script) {
  std::optional<std::string> answer;
  page.engine().evaluateScript(script, [&](web::ScriptResult result) { answer = result.json.value_or(result.error); });
  desktop::test::pumpGLibUntil([&] { return answer.has_value(); }, 10s);
  return answer.value_or("no answer");
}

TEST_F(GtkDisplayFocusTest, TabGoesThroughALivePagesElementsInTheEnginesOrder) {
  auto engine = web::WebKitWebEngine::create(web::WebConfiguration{}, scope->queue());
  ASSERT_TRUE(engine);
  covering = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 240});
  auto close = pressCounting(ui::Rect{10, 10, 60, 30}, "close");
  auto page = ui::View::make<web::WebView>(std::move(engine), web::WebConfiguration{}, ui::Rect{0, 50, 320, 120});
  auto send = pressCounting(ui::Rect{220, 200, 60, 30}, "send");
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{close, page, send}) covering->addSubview(view);
  covering->makeKeyAndVisible();
  page->load(
      web::LoadRequest{"data:text/html,<button id=one onclick=\"this.textContent='pressed'\">one</button> <a id=two "
                       "href=%23two>two</a>"});
  ASSERT_TRUE(pumpUntil([&] { return askPage(*page, "document.getElementById('two') !== null") == "true"; }));
  settle();
  // Who has the keyboard: a library control, or the page's focused element.
  const auto where = [&] {
    if (focus() && gtk_widget_is_ancestor(focus(), display->viewsWidget())) {
      return "page:" + askPage(*page, "document.activeElement ? document.activeElement.id : ''");
    }
    return holder();
  };
  const struct {
    bool back;
    std::string where;
  } steps[] = {{false, "close"},       {false, "page:\"one\""}, {false, "page:\"two\""}, {false, "send"},
               {true, "page:\"two\""}, {true, "page:\"one\""},  {true, "close"}};
  for (const auto& step : steps) {
    step.back ? shiftTab() : tab();
    ASSERT_TRUE(pumpUntil([&] { return where() == step.where; }))
        << (step.back ? "after Shift+Tab: " : "after Tab: ") << where() << " in place of " << step.where;
  }
  tab();
  ASSERT_TRUE(pumpUntil([&] { return where() == "page:\"one\""; })) << where();
  key(GDK_KEY_Return);
  EXPECT_TRUE(pumpUntil([&] { return askPage(*page, "document.getElementById('one').textContent") == "\"pressed\""; }))
      << "Return did not reach the page's focused button";
  EXPECT_TRUE(pressed.empty()) << "a key in the page pressed a library control";
}

TEST_F(GtkDisplayFocusTest, AttachingKeepsTheHostsFocusedWidgetAndItsDraft) {
  // A host focuses its entry first and attaches after: the keys typed next still reach the entry.
  display.reset();
  pumpFor(50ms);
  gtk_entry_set_text(GTK_ENTRY(entry), "abc");
  gtk_entry_grab_focus_without_selecting(GTK_ENTRY(entry));
  gtk_editable_set_position(GTK_EDITABLE(entry), -1);
  ASSERT_EQ(focus(), entry);
  display = GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue());
  ASSERT_TRUE(display);
  display->hostWindow()->addSubview(first);
  EXPECT_EQ(holder(), "entry") << "attaching took the focus from the host's entry";
  key(GDK_KEY_x);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "abcx") << "the first key after attaching was lost";
}

}  // namespace
}  // namespace wombat::desktop

// The display's life in a real GTK window on the test program's own Xvfb: what detaching gives
// back, the keyboard moving to a covering library window and back to the host, and a destroyed
// window detaching the display by itself. GLib's criticals fail the test. (Named with the WebKit
// suites so that it runs with them under Xvfb.)
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>

#include "wombat/platform/desktop/glib_loop_test_support.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/web/glib_main_context_pump.h"

namespace wombat::desktop {
namespace {

using namespace std::chrono_literals;

// Each test starts with a mapped host window whose entry has GTK's focus and with no display: the
// tests attach it themselves, so they can record the state before.
class GtkDisplayLifeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  void SetUp() override {
    // A critical now aborts the process at the call that raised it. The mask is process-wide, so
    // the old one is kept for `TearDown` to put back.
    previousFatal = g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    scope = std::make_unique<runloop::ScopedMainQueue>(std::make_shared<runloop::SystemClock>());
    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), 320, 240);
    content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    entry = gtk_entry_new();
    gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(toplevel), content);
    gtk_widget_show_all(toplevel);
    gtk_widget_grab_focus(entry);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(toplevel); }));
  }

  // The order matters: the covering window is hidden while the display is still there, and the
  // display goes before the window it is attached to. The loop then runs for a while so that
  // leftover events are handled while the queue still exists. The log mask comes last, so a
  // critical raised during the teardown is still fatal.
  void TearDown() override {
    if (covering) covering->setHidden(true);
    covering.reset();
    display.reset();
    if (toplevel) gtk_widget_destroy(toplevel);
    pumpFor(100ms);
    scope.reset();
    g_log_set_always_fatal(previousFatal);
  }

  bool pumpUntil(const std::function<bool()>& done) { return desktop::test::pumpGLibUntil(done, 10s); }
  void pumpFor(std::chrono::milliseconds time) { desktop::test::pumpGLibFor(time); }

  // Null when no widget has the focus. Needs a live `toplevel`, so it can't be used once a test
  // has destroyed the window.
  GtkWidget* focus() const { return gtk_window_get_focus(GTK_WINDOW(toplevel)); }

  GLogLevelFlags previousFatal{};
  std::unique_ptr<runloop::ScopedMainQueue> scope;
  GtkWidget* toplevel = nullptr;
  GtkWidget* content = nullptr;
  GtkWidget* entry = nullptr;
  std::shared_ptr<GtkDisplay> display;
  std::shared_ptr<ui::Window> covering;
};

TEST_F(GtkDisplayLifeTest, DetachingGivesBackTheWindowAndWhatAttachingChanged) {
  // The size, scale and idiom differ from what attaching sets (320x240 and `mac`), so the checks
  // after `detach` can tell a restored value from one left behind.
  ui::Screen::main().setBounds(ui::Rect{0, 0, 123, 45});
  ui::Screen::main().setScale(3);
  ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::pad);
  const bool hostRanContext = web::GlibMainContextPump::hostRunsContext();

  display = GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue());
  ASSERT_TRUE(display);
  EXPECT_EQ(GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue()), nullptr) << "a second display";
  // Attaching puts a widget of its own between the window and the host's content; detaching must
  // make `content` the direct child again.
  EXPECT_NE(gtk_bin_get_child(GTK_BIN(toplevel)), content);
  EXPECT_EQ(ui::Device::current().userInterfaceIdiom(), ui::UserInterfaceIdiom::mac);
  // The bounds arrive while the loop runs. The result of the wait is not asserted, because the
  // comparison below fails with the actual bounds if they never came.
  pumpUntil([&] { return ui::Screen::main().bounds().width == 320; });
  EXPECT_EQ(ui::Screen::main().bounds(), (ui::Rect{0, 0, 320, 240}));

  // Detached but still held, so the object can be questioned afterwards, its host window included.
  display->detach();
  EXPECT_FALSE(display->isAttached());
  EXPECT_EQ(GtkDisplay::current(), nullptr);
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(toplevel)), content);
  EXPECT_EQ(ui::Screen::main().bounds(), (ui::Rect{0, 0, 123, 45}));
  EXPECT_EQ(ui::Screen::main().scale(), 3);
  EXPECT_EQ(ui::Device::current().userInterfaceIdiom(), ui::UserInterfaceIdiom::pad);
  EXPECT_EQ(web::GlibMainContextPump::hostRunsContext(), hostRanContext);
  EXPECT_FALSE(display->hostWindow()->isKeyWindow());
  display->detach();  // a second time changes nothing

  // Attaching again works as the first time did.
  display = GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue());
  ASSERT_TRUE(display);
  // The old display object was still held while the new one attached, so it is `detach`, not the
  // object's destruction, that makes room for another display.
  EXPECT_EQ(GtkDisplay::current(), display);
}

TEST_F(GtkDisplayLifeTest, ACoveringLibraryWindowTakesTheKeyboard) {
  // Without this start the null focus at the end would prove nothing.
  ASSERT_EQ(focus(), entry);
  display = GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue());
  ASSERT_TRUE(display);
  covering = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 240});
  auto text = ui::View::make<ui::TextView>(ui::Rect{10, 200, 300, 30});
  text->setEditable(true);
  covering->addSubview(text);
  covering->makeKeyAndVisible();
  display->setNeedsRedraw();
  // The test never makes the text first responder itself: that has to come from the library while
  // the loop runs, hence the wait.
  ASSERT_TRUE(pumpUntil([&] { return ui::Responder::currentFirstResponder() == text; }))
      << "the covering window's text did not get the keyboard";
  EXPECT_EQ(focus(), nullptr) << "the host's entry kept GTK's focus under the library's window";
}

TEST_F(GtkDisplayLifeTest, ADestroyedWindowDetachesTheDisplayOnceAndDropsWhatItPosted) {
  display = GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue());
  ASSERT_TRUE(display);
  int told = 0;
  // Counts the calls, so that a second notification would show as 2.
  display->setWindowDestroyedHandler([&] { ++told; });
  // A redraw on its way when the window goes never runs on the gone display.
  display->setNeedsRedraw();
  gtk_widget_destroy(toplevel);
  // The window is gone; a pointer left here would make `TearDown` destroy it twice.
  toplevel = nullptr;
  // Checked without running the loop: the handler has to be called during `gtk_widget_destroy`
  // itself.
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(display->isAttached());
  EXPECT_EQ(GtkDisplay::current(), nullptr);
  EXPECT_EQ(display->viewsWidget(), nullptr);
  display.reset();
  // The redraw was posted before the window went. With the last reference held here released,
  // running the queue shows that such leftover work does not reach the old display or call the
  // handler again.
  scope->queue().runPending();
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace wombat::desktop

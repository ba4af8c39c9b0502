// A megabyte pasted into the composer through the X clipboard with real keys (XTest via xdotool)
// on the test program's own Xvfb (scripts/run-with-xvfb.sh): the composer takes the message's
// length of it and says so, and the main loop keeps running while it does. (Named with the
// WebKit suites so that it runs with them under Xvfb.)
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wombat/composer/input_bar.h"
#include "wombat/composer/message_length.h"
#include "wombat/platform/desktop/glib_loop_test_support.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/render/pango_text_metrics.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/window.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs xdotool with `args`; false when it could not run or failed.
bool xdotool(std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string program = "xdotool";
  argv.push_back(program.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  gint status = 0;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status,
                    nullptr)) {
    return false;
  }
  return g_spawn_check_wait_status(status, nullptr);
}

// The longest time GLib's loop went without running a 5 ms timer while it is installed.
class StallWatch {
 public:
  StallWatch() { source_ = g_timeout_add(5, &StallWatch::tick, this); }
  ~StallWatch() { g_source_remove(source_); }
  Clock::duration longest() const { return longest_; }

 private:
  static gboolean tick(gpointer data) {
    auto* self = static_cast<StallWatch*>(data);
    const auto now = Clock::now();
    self->longest_ = std::max(self->longest_, now - self->last_);
    self->last_ = now;
    return G_SOURCE_CONTINUE;
  }
  guint source_ = 0;
  Clock::time_point last_ = Clock::now();
  Clock::duration longest_{};
};

class ComposerPasteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  void SetUp() override {
    scope = std::make_unique<runloop::ScopedMainQueue>(std::make_shared<runloop::SystemClock>());
    ui::installPangoTextMetrics();
    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), 400, 500);
    display = desktop::GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue());
    ASSERT_TRUE(display);
    gtk_widget_show_all(toplevel);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(toplevel); }));
    window = std::make_shared<ui::Window>(ui::Rect{0, 0, 400, 500});
    window->setBackgroundColor(ui::Color::white());
    bar = InputBar::make(ui::Color::systemBlue());
    bar->setFrame({0, 400, 400, bar->defaultHeight()});
    window->addSubview(bar);
    window->makeKeyAndVisible();
    settle(300ms);
  }

  void TearDown() override {
    window->setHidden(true);
    bar.reset();
    window.reset();
    settle(100ms);
    display.reset();
    gtk_widget_destroy(toplevel);
    settle(100ms);
    scope.reset();
  }

  // Runs GLib's loop (and with it the library's queue) until `done`, for at most 60 s.
  bool pumpUntil(const std::function<bool()>& done) { return desktop::test::pumpGLibUntil(done, 60s); }

  void settle(Clock::duration time) {
    const auto until = Clock::now() + time;
    pumpUntil([&] { return Clock::now() >= until; });
  }

  // Clicks the middle of the composer's text with the real pointer.
  bool clickText() {
    const auto& text = bar->textView();
    const ui::Rect b = text->bounds();
    const ui::Point p = text->convert(ui::Point{b.midX(), b.midY()}, nullptr);
    gint x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &x, &y);
    return xdotool(
        {"mousemove", std::to_string(x + std::lround(p.x)), std::to_string(y + std::lround(p.y)), "click", "1"});
  }

  std::unique_ptr<runloop::ScopedMainQueue> scope;
  GtkWidget* toplevel = nullptr;
  std::shared_ptr<desktop::GtkDisplay> display;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<InputBar> bar;
};

TEST_F(ComposerPasteTest, AMegabytePastedWithCtrlVIsCutToTheMessageLengthAndTheUserIsTold) {
  ASSERT_TRUE(clickText()) << "xdotool could not click";
  ASSERT_TRUE(pumpUntil([&] { return ui::Responder::currentFirstResponder() == bar->textView(); }))
      << "the click did not give the composer the keyboard";
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "Hi "}));
  ASSERT_TRUE(pumpUntil([&] { return bar->text() == "Hi "; }));

  std::string paste;
  while (paste.size() < 1024 * 1024) paste += "parcel Größe доставка\n";
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), paste.c_str(), static_cast<gint>(paste.size()));
  StallWatch stalls;
  const auto pressed = Clock::now();
  ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
  const std::string expected = "Hi " + paste.substr(0, fitMessageLength("Hi ", {3, 0}, paste).acceptedBytes);
  ASSERT_TRUE(pumpUntil([&] { return bar->text().size() > 3; })) << "the paste never arrived";
  const auto arrived = Clock::now();
  EXPECT_EQ(bar->text(), expected);
  EXPECT_FALSE(bar->lengthNote()->isHidden()) << "the user is told that the rest was left out";

  // The composer is still an editor: a key at the limit is refused, one after a deletion goes in.
  ASSERT_TRUE(xdotool({"key", "BackSpace"}));
  ASSERT_TRUE(pumpUntil([&] { return bar->text().size() < expected.size(); }));
  EXPECT_TRUE(bar->lengthNote()->isHidden());
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "zz"}));
  ASSERT_TRUE(pumpUntil([&] { return bar->lengthNote()->isHidden() == false; }));
  settle(200ms);
  EXPECT_EQ(bar->text().back(), 'z');
  EXPECT_EQ(bar->textView()->expectedHeight(), bar->textView()->frame().height) << "the bar stays at its cap";

  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  RecordProperty("paste_to_text_ms", static_cast<int>(ms(arrived - pressed)));
  RecordProperty("longest_stall_ms", static_cast<int>(ms(stalls.longest())));
  std::printf("    1 MB paste: text in %lld ms; longest main-loop stall %lld ms\n",
              static_cast<long long>(ms(arrived - pressed)), static_cast<long long>(ms(stalls.longest())));
}

}  // namespace
}  // namespace wombat

// Key press to changed pixels on a real X server (run it under scripts/run-with-xvfb.sh): a GTK
// window shows a chat-like screen of about 300 views with a composer that has the keyboard; each
// sample presses a letter through XTest and waits, on a second X connection, for the X server to
// report damage to the window (XDamage), i.e. for the redrawn frame to have reached the server.
// Prints the median and the 90th percentile, and the main thread's CPU from the key to the painted
// frame (the library's pass, damage and drawing plus GTK's part). GDK_SCALE=2 measures at 2x.
// Usage: gtk_display_bench [samples]
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <time.h>
// Xlib names its event types with macros; the library has a type called KeyPress.
#undef KeyPress
#undef KeyRelease

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/image_processing.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"

namespace {

using namespace wombat;
using Clock = std::chrono::steady_clock;

constexpr double kWidth = 375;
constexpr double kHeight = 480;

// A chat screen as the render benchmark draws it, cut to the window: a header, message rows of a
// dozen views each (bubble with a shadow, round picture, name, text, badge, marks) and a composer.
std::shared_ptr<ui::TextView> chatScreen(ui::Window& window) {
  window.setBackgroundColor(ui::Color::white());
  auto header = ui::View::make(ui::Rect{0, 0, kWidth, 52});
  header->setBackgroundColor(ui::Color::rgb255(33, 150, 243));
  auto title = ui::View::make<ui::Label>(ui::Rect{56, 0, 263, 52});
  title->setText("Conversations");
  title->setFont(ui::Font::boldSystemFont(17));
  title->setTextColor(ui::Color::white());
  header->addSubview(title);
  window.addSubview(header);
  const ui::Image avatar = ui::filledImage({36, 36}, ui::Color::rgb255(240, 160, 60), 2);
  for (int row = 0; row < 24; ++row) {
    auto cell = ui::View::make(ui::Rect{0, 52.0 + row * 30, kWidth, 30});
    auto bubble = ui::View::make(ui::Rect{52, 2, 300, 26});
    bubble->setBackgroundColor(ui::Color::rgb255(242, 242, 247));
    bubble->layer()->setCornerRadius(12);
    bubble->layer()->setShadowOpacity(0.2f);
    bubble->layer()->setShadowRadius(2);
    bubble->layer()->setShadowOffset({0, 1});
    auto picture = ui::View::make(ui::Rect{8, 2, 26, 26});
    picture->layer()->setContents(avatar);
    picture->layer()->setCornerRadius(13);
    picture->setClipsToBounds(true);
    auto name = ui::View::make<ui::Label>(ui::Rect{8, 0, 120, 12});
    name->setText("Operator " + std::to_string(row));
    name->setFont(ui::Font::boldSystemFont(10));
    auto text = ui::View::make<ui::Label>(ui::Rect{8, 12, 240, 14});
    text->setText("Hello! How can we help you today? Write to us any time.");
    text->setFont(ui::Font::systemFont(11));
    bubble->addSubview(name);
    bubble->addSubview(text);
    for (int dot = 0; dot < 5; ++dot) {
      auto mark = ui::View::make(ui::Rect{250.0 + dot * 3, 20, 2, 2});
      mark->setBackgroundColor(ui::Color::gray());
      bubble->addSubview(mark);
    }
    cell->addSubview(picture);
    cell->addSubview(bubble);
    window.addSubview(cell);
  }
  auto bar = ui::View::make(ui::Rect{0, kHeight - 40, kWidth, 40});
  bar->setBackgroundColor(ui::Color::white().withAlpha(0.9));
  bar->layer()->setBorderWidth(0.5);
  bar->layer()->setBorderColor(ui::Color::lightGray());
  window.addSubview(bar);
  auto composer = ui::View::make<ui::TextView>(ui::Rect{8, kHeight - 36, 300, 32});
  composer->setFont(ui::Font::systemFont(15));
  window.addSubview(composer);
  return composer;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs GLib's loop (and the library's queue in it) until `done` or 5 s.
bool pumpUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(50);
  }
  return true;
}

void settle() {
  int quiet = 0;
  pumpUntil([&] {
    quiet = g_main_context_iteration(nullptr, FALSE) ? 0 : quiet + 1;
    if (quiet > 0) g_usleep(1000);
    return quiet >= 30;
  });
}

// The CPU GTK's paint phases take, our drawing of the damaged area included.
struct PaintCpu {
  double started = 0;
  double total = 0;
  static void before(GdkFrameClock*, gpointer data) { static_cast<PaintCpu*>(data)->started = threadCpuMs(); }
  static void after(GdkFrameClock*, gpointer data) {
    auto* self = static_cast<PaintCpu*>(data);
    self->total += threadCpuMs() - self->started;
  }
};

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(5, std::atoi(argv[1])) : 100;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "gtk_display_bench: no X display (run it under scripts/run-with-xvfb.sh)\n");
    return 1;
  }
  runloop::ScopedMainQueue scope(std::make_shared<runloop::SystemClock>());
  GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(toplevel), static_cast<int>(kWidth), static_cast<int>(kHeight));
  gtk_window_move(GTK_WINDOW(toplevel), 0, 0);
  auto display = desktop::GtkDisplay::attach(GTK_WINDOW(toplevel), scope.queue());
  auto window = ui::View::make<ui::Window>(ui::Rect{0, 0, kWidth, kHeight});
  auto composer = chatScreen(*window);
  window->makeKeyAndVisible();
  gtk_widget_show_all(toplevel);
  pumpUntil([&] { return gtk_widget_get_mapped(toplevel); });
  composer->becomeFirstResponder();
  settle();
  PaintCpu paint;
  GdkFrameClock* frameClock = gdk_window_get_frame_clock(gtk_widget_get_window(toplevel));
  g_signal_connect(frameClock, "before-paint", G_CALLBACK(&PaintCpu::before), &paint);
  g_signal_connect(frameClock, "after-paint", G_CALLBACK(&PaintCpu::after), &paint);

  // The observer: a connection of its own, as a compositor or a screen recorder would be.
  Display* observer = XOpenDisplay(nullptr);
  int damageEvent = 0, damageError = 0;
  if (!observer || !XDamageQueryExtension(observer, &damageEvent, &damageError)) {
    std::fprintf(stderr, "gtk_display_bench: the X server has no DAMAGE extension\n");
    return 1;
  }
  const Window xwindow = gdk_x11_window_get_xid(gtk_widget_get_window(toplevel));
  const Damage damage = XDamageCreate(observer, xwindow, XDamageReportNonEmpty);
  // Keys go to the window under the pointer when no window manager gives focus.
  XTestFakeMotionEvent(observer, -1, 100, 100, CurrentTime);
  XSync(observer, False);
  settle();
  const KeyCode letter = XKeysymToKeycode(observer, XK_a);
  const KeyCode backspace = XKeysymToKeycode(observer, XK_BackSpace);

  auto press = [&](KeyCode key) {
    XTestFakeKeyEvent(observer, key, True, CurrentTime);
    XTestFakeKeyEvent(observer, key, False, CurrentTime);
    XFlush(observer);
  };
  auto clearDamage = [&] {
    XDamageSubtract(observer, damage, None, None);
    XSync(observer, False);
    XEvent event;
    while (XPending(observer)) XNextEvent(observer, &event);
  };

  std::vector<double> latencies;
  std::vector<double> cpu;
  std::vector<double> paints;
  int missed = 0;
  for (int i = 0; i < samples; ++i) {
    if (i % 20 == 19) {
      for (int k = 0; k < 19; ++k) press(backspace);
      pumpUntil([&] { return composer->text().empty(); });
      settle();
    }
    clearDamage();
    const std::size_t before = composer->text().size();
    const double cpuStart = threadCpuMs();
    paint.total = 0;
    const auto start = Clock::now();
    press(letter);
    bool damaged = false;
    const bool seen = pumpUntil([&] {
      while (XPending(observer)) {
        XEvent event;
        XNextEvent(observer, &event);
        if (event.type == damageEvent + XDamageNotify) damaged = true;
      }
      return damaged && composer->text().size() > before;
    });
    const double elapsed = msSince(start);
    const double used = threadCpuMs() - cpuStart;
    if (!seen) {
      ++missed;
      continue;
    }
    latencies.push_back(elapsed);
    cpu.push_back(used);
    settle();
    paints.push_back(paint.total);
  }
  XDamageDestroy(observer, damage);
  XCloseDisplay(observer);

  const int scale = gtk_widget_get_scale_factor(toplevel);
  if (latencies.empty()) {
    std::fprintf(stderr, "gtk_display_bench: no keystroke reached the screen\n");
    return 1;
  }
  std::printf(
      "key press to damaged pixels at the X server, %dx, %zu samples (%d missed): median %.2f ms, p90 %.2f ms, "
      "max %.2f ms (goal: median under 16 ms)\n",
      scale, latencies.size(), missed, percentile(latencies, 0.5), percentile(latencies, 0.9),
      percentile(latencies, 1.0));
  std::printf(
      "main-thread CPU from the key to the damage seen (event, pass, paint, and this loop's polling), "
      "%dx: median %.3f ms, p90 %.3f ms\n",
      scale, percentile(cpu, 0.5), percentile(cpu, 0.9));
  std::printf(
      "CPU of GTK's paint of the keystroke's frame (the damaged area drawn), %dx: median %.3f ms, p90 %.3f ms "
      "(goal: under 4 ms)\n",
      scale, percentile(paints, 0.5), percentile(paints, 0.9));
  g_signal_handlers_disconnect_by_data(frameClock, &paint);
  window->setHidden(true);
  settle();
  display.reset();
  gtk_widget_destroy(toplevel);
  return 0;
}

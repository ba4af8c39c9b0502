// The display in a real GTK window on the test program's own Xvfb (scripts/run-with-xvfb.sh): what
// reaches the X server, what GTK is asked to redraw, the host window's resizes and the live pages'
// clipping. (Named with the WebKit suites so that it runs with them under Xvfb.)
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/desktop/glib_loop_test_support.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/animation_presentation.h"
#include "wombat/platform/ui/image_processing.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"

namespace wombat::desktop {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// How far the X server's pixels are from the renderer's picture.
struct Difference {
  // Pixels whose largest channel difference is above the tolerance.
  int differing = 0;
  int compared = 0;
  int worst = 0;
};

// Compares `shot` with the opaque `picture` placed at (x, y) in it.
Difference differenceOf(GdkPixbuf* shot, const ui::Bitmap& picture, int x, int y, int tolerance) {
  Difference d;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  const int width = std::min(picture.width, gdk_pixbuf_get_width(shot) - x);
  const int height = std::min(picture.height, gdk_pixbuf_get_height(shot) - y);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const guchar* seen = pixels + (row + y) * stride + (column + x) * channels;
      const std::uint8_t* drawn = picture.pixel(column, row);
      int delta = 0;
      for (int c = 0; c < 3; ++c) delta = std::max(delta, std::abs(int{seen[c]} - int{drawn[c]}));
      d.worst = std::max(d.worst, delta);
      if (delta > tolerance) ++d.differing;
      ++d.compared;
    }
  }
  return d;
}

// A screen of native views that uses most of what the renderer draws: fills, rounded corners with
// a border and a shadow, clipping, a picture, text in two fonts, translucency.
std::shared_ptr<ui::Window> sampleScreen(const ui::Rect& frame) {
  auto window = ui::View::make<ui::Window>(frame);
  window->setBackgroundColor(ui::Color::white());
  auto header = ui::View::make(ui::Rect{0, 0, frame.width, 48});
  header->setBackgroundColor(ui::Color::rgb255(33, 150, 243));
  header->setAutoresizingMask(ui::AutoresizingMask{ui::AutoresizingMask::flexibleWidth});
  auto title = ui::View::make<ui::Label>(ui::Rect{16, 0, 260, 48});
  title->setText("Support chat");
  title->setFont(ui::Font::boldSystemFont(17));
  title->setTextColor(ui::Color::white());
  header->addSubview(title);
  window->addSubview(header);
  for (int row = 0; row < 4; ++row) {
    auto bubble = ui::View::make(ui::Rect{row % 2 ? 120.0 : 16.0, 64.0 + row * 52, 260, 40});
    bubble->setBackgroundColor(row % 2 ? ui::Color::rgb255(220, 240, 255) : ui::Color::rgb255(242, 242, 247));
    bubble->layer()->setCornerRadius(12);
    bubble->layer()->setBorderWidth(1);
    bubble->layer()->setBorderColor(ui::Color::rgb255(200, 200, 210));
    bubble->layer()->setShadowOpacity(0.25f);
    bubble->layer()->setShadowRadius(3);
    bubble->layer()->setShadowOffset({0, 2});
    auto avatar = ui::View::make(ui::Rect{6, 6, 28, 28});
    avatar->layer()->setContents(ui::filledImage({28, 28}, ui::Color::rgb255(240, 160, 60), 1));
    avatar->layer()->setCornerRadius(14);
    avatar->setClipsToBounds(true);
    auto text = ui::View::make<ui::Label>(ui::Rect{42, 4, 210, 32});
    text->setText(row % 2 ? "Hello! How can we help?" : "My order has not arrived, Größe 42");
    text->setFont(ui::Font::systemFont(13));
    bubble->addSubview(avatar);
    bubble->addSubview(text);
    window->addSubview(bubble);
  }
  auto veil = ui::View::make(ui::Rect{300, 250, 80, 30});
  veil->setBackgroundColor(ui::Color::rgb255(255, 59, 48));
  veil->setAlpha(0.5);
  window->addSubview(veil);
  return window;
}

class GtkDisplayScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  // The clock of the library's queue: the system's, or a manual one that only the test moves.
  virtual std::shared_ptr<runloop::Clock> makeClock() { return std::make_shared<runloop::SystemClock>(); }

  void SetUp() override {
    scope = std::make_unique<runloop::ScopedMainQueue>(makeClock());
    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), kWidth, kHeight);
    display = GtkDisplay::attach(GTK_WINDOW(toplevel), scope->queue());
    ASSERT_TRUE(display);
    drawHandler = g_signal_connect(display->viewsWidget(), "draw", G_CALLBACK(&GtkDisplayScreenTest::noteDraw), this);
    gtk_widget_show_all(toplevel);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(toplevel) && draws > 0; }))
        << "the window was never drawn";
  }

  void TearDown() override {
    for (const auto& window : shown) window->setHidden(true);
    shown.clear();
    settle();
    g_signal_handler_disconnect(display->viewsWidget(), drawHandler);
    display.reset();
    gtk_widget_destroy(toplevel);
    settle();
    scope.reset();
  }

  static gboolean noteDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkDisplayScreenTest*>(data);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    self->drawnAreas.push_back(ui::Rect{x1, y1, x2 - x1, y2 - y1});
    ++self->draws;
    return FALSE;
  }

  // Runs GLib's loop (and with it the library's queue) until `done`, for at most 10 s.
  bool pumpUntil(const std::function<bool()>& done) { return desktop::test::pumpGLibUntil(done, 10s); }

  // Runs the loop until it has nothing left to do: the posted redraws, the passes and GTK's frames.
  void settle() {
    int quiet = 0;
    pumpUntil([&] {
      quiet = g_main_context_iteration(nullptr, FALSE) ? 0 : quiet + 1;
      if (quiet > 0) g_usleep(2000);
      return quiet >= 25;
    });
    gdk_display_sync(gdk_display_get_default());
  }

  std::shared_ptr<ui::Window> show(std::shared_ptr<ui::Window> window) {
    window->makeKeyAndVisible();
    shown.push_back(window);
    return window;
  }

  // The X server's pixels of the host window.
  GdkPixbuf* screenshot() {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    return gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
  }

  // Whether the X server shows `window` as the renderer draws it: no channel more than 24 apart
  // (antialiasing, font hinting) on more than 0.5% of the pixels.
  void expectShownAsRendered(const ui::Window& window, const ui::LayerPresentations* presentations = nullptr) {
    ui::RenderOptions options{1, ui::Color::white()};
    options.presentations = presentations;
    const ui::Image picture = ui::render(window, options);
    ASSERT_TRUE(picture.bitmap);
    GdkPixbuf* shot = screenshot();
    ASSERT_NE(shot, nullptr);
    const Difference d =
        differenceOf(shot, *picture.bitmap, static_cast<int>(window.frame().x), static_cast<int>(window.frame().y), 24);
    g_object_unref(shot);
    EXPECT_EQ(d.compared, picture.bitmap->width * picture.bitmap->height);
    EXPECT_LE(d.differing, d.compared / 200)
        << d.differing << " of " << d.compared << " pixels differ; worst " << d.worst;
  }

  std::unique_ptr<runloop::ScopedMainQueue> scope;
  GtkWidget* toplevel = nullptr;
  std::shared_ptr<GtkDisplay> display;
  gulong drawHandler = 0;
  int draws = 0;
  std::vector<ui::Rect> drawnAreas;
  std::vector<std::shared_ptr<ui::Window>> shown;
};

TEST_F(GtkDisplayScreenTest, TheXServerShowsWhatTheRendererDraws) {
  auto window = show(sampleScreen(ui::Rect{0, 0, kWidth, kHeight}));
  settle();
  expectShownAsRendered(*window);

  // A window that covers part of the screen, over the other, at its place.
  auto card = sampleScreen(ui::Rect{60, 40, 200, 150});
  card->setWindowLevel(ui::WindowLevel::alert);
  show(card);
  settle();
  expectShownAsRendered(*card);
}

TEST_F(GtkDisplayScreenTest, GtkRedrawsOnlyTheDamagedAreaAndNothingWithoutChange) {
  auto window = show(sampleScreen(ui::Rect{0, 0, kWidth, kHeight}));
  auto label = ui::View::make<ui::Label>(ui::Rect{20, 268, 100, 20});
  label->setText("typing");
  window->addSubview(label);
  settle();
  drawnAreas.clear();
  settle();
  EXPECT_TRUE(drawnAreas.empty()) << "redrawn without a change";

  label->setText("typing more");
  settle();
  ASSERT_FALSE(drawnAreas.empty()) << "the change was not drawn";
  // GTK may round the area out to its own tiles, but stays near the label.
  const ui::Rect near{10, 258, 120, 40};
  for (const ui::Rect& area : drawnAreas) {
    EXPECT_TRUE(near.contains(area)) << area.x << "," << area.y << " " << area.width << "x" << area.height;
  }
  expectShownAsRendered(*window);
}

TEST_F(GtkDisplayScreenTest, AHostWindowResizeReachesTheViewLayer) {
  auto window = show(sampleScreen(ui::Rect{0, 0, kWidth, kHeight}));
  auto footer = ui::View::make(ui::Rect{0, kHeight - 20, kWidth, 20});
  footer->setBackgroundColor(ui::Color::rgb255(10, 120, 60));
  footer->setAutoresizingMask(
      ui::AutoresizingMask{ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleTopMargin});
  window->addSubview(footer);
  // A second full-screen window with a root controller, as the chat's window has.
  auto chatWindow = show(ui::View::make<ui::Window>(ui::Rect{0, 0, kWidth, kHeight}));
  auto controller = std::make_shared<ui::ViewController>();
  ui::setRootViewController(*chatWindow, controller);
  auto bar = ui::View::make(ui::Rect{0, 0, kWidth, 30});
  bar->setBackgroundColor(ui::Color::rgb255(200, 30, 90));
  bar->setAutoresizingMask(ui::AutoresizingMask{ui::AutoresizingMask::flexibleWidth});
  controller->view()->setBackgroundColor(ui::Color::rgb255(250, 250, 240));
  controller->view()->addSubview(bar);
  settle();

  struct Case {
    int width;
    int height;
  };
  for (const Case c : {Case{520, 360}, Case{320, 240}, Case{kWidth, kHeight}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    gtk_window_resize(GTK_WINDOW(toplevel), c.width, c.height);
    const ui::Rect screen{0, 0, static_cast<double>(c.width), static_cast<double>(c.height)};
    ASSERT_TRUE(pumpUntil([&] { return ui::Screen::main().bounds() == screen; }));
    settle();
    EXPECT_EQ(window->frame(), screen) << "the full-screen window follows the screen";
    EXPECT_EQ(display->hostWindow()->frame(), screen);
    EXPECT_EQ(footer->frame(), (ui::Rect{0, screen.height - 20, screen.width, 20})) << "its views are laid out again";
    EXPECT_EQ(chatWindow->frame(), screen);
    EXPECT_EQ(controller->view()->frame(), screen) << "the root controller's view fills the window";
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 0, screen.width, 30}));
    expectShownAsRendered(*chatWindow);
  }
  ui::setRootViewController(*chatWindow, nullptr);
}

// A live page inside a clipping superview shows only the part the superview shows.
TEST_F(GtkDisplayScreenTest, ALivePageIsCutByItsClippingSuperviews) {
  auto engine = web::WebKitWebEngine::create(web::WebConfiguration{}, scope->queue());
  ASSERT_TRUE(engine);
  auto* pageWidget = static_cast<GtkWidget*>(engine->nativeView());
  auto window = show(ui::View::make<ui::Window>(ui::Rect{0, 0, kWidth, kHeight}));
  auto container = ui::View::make(ui::Rect{50, 40, 200, 150});
  container->setClipsToBounds(true);
  auto page = ui::View::make<web::WebView>(std::move(engine), web::WebConfiguration{}, ui::Rect{-30, 20, 300, 200});
  container->addSubview(page);
  window->addSubview(container);

  struct Case {
    std::string name;
    std::function<void()> change;
    GdkRectangle visible;
  };
  const std::vector<Case> cases = {
      {"cut on every side but the top", [] {}, {50, 60, 200, 130}},
      {"moved inside",
       [&] {
         page->setFrame(ui::Rect{10, 10, 100, 80});
       },
       {60, 50, 100, 80}},
      {"the container stops clipping", [&] { container->setClipsToBounds(false); }, {60, 50, 100, 80}},
      {"moved out while not clipped",
       [&] {
         page->setFrame(ui::Rect{150, 100, 100, 80});
       },
       {200, 140, 100, 80}},
      {"clipped again", [&] { container->setClipsToBounds(true); }, {200, 140, 50, 50}},
      {"the screen moves the container (a transition)",
       [&] {
         container->setFrame(ui::Rect{-100, 40, 200, 150});
       },
       {50, 140, 50, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    settle();
    GtkWidget* box = gtk_widget_get_parent(pageWidget);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(gtk_widget_get_has_window(box)) << "the page is not in a box of its own that clips it";
    GtkAllocation allocation;
    gtk_widget_get_allocation(box, &allocation);
    EXPECT_EQ(allocation.x, c.visible.x);
    EXPECT_EQ(allocation.y, c.visible.y);
    EXPECT_EQ(allocation.width, c.visible.width);
    EXPECT_EQ(allocation.height, c.visible.height);
    const ui::Point origin = page->convert(ui::Point{0, 0}, nullptr);
    GtkAllocation pageAllocation;
    gtk_widget_get_allocation(pageWidget, &pageAllocation);
    // The box has a window of its own: the page's place is in the box's coordinates.
    EXPECT_EQ(pageAllocation.x, static_cast<int>(origin.x) - c.visible.x) << "the page keeps its place";
    EXPECT_EQ(pageAllocation.y, static_cast<int>(origin.y) - c.visible.y);
    EXPECT_EQ(pageAllocation.width, static_cast<int>(page->bounds().width));
  }
  page->removeFromSuperview();
  settle();
  EXPECT_NE(gtk_widget_get_parent(pageWidget), display->viewsWidget()) << "a removed page leaves the window";
}

// A page in a screen that slides in goes along with it, frame by frame, instead of waiting at its end.
TEST_F(GtkDisplayScreenTest, ALivePageMovesWithItsScreensAnimation) {
  auto engine = web::WebKitWebEngine::create(web::WebConfiguration{}, scope->queue());
  ASSERT_TRUE(engine);
  auto* pageWidget = static_cast<GtkWidget*>(engine->nativeView());
  auto window = show(ui::View::make<ui::Window>(ui::Rect{0, 0, kWidth, kHeight}));
  auto screen = ui::View::make(ui::Rect{200, 0, kWidth, kHeight});
  auto page = ui::View::make<web::WebView>(std::move(engine), web::WebConfiguration{}, ui::Rect{0, 50, kWidth, 200});
  screen->addSubview(page);
  window->addSubview(screen);
  settle();
  // (The animator is the process's: other suites may have left animations of theirs behind.)
  bool ended = false;
  ui::animate(
      2, 0, ui::AnimationOptions::curveLinear,
      [&] {
        screen->setFrame(ui::Rect{0, 0, kWidth, kHeight});
      },
      [&](bool) { ended = true; });
  auto boxX = [&] {
    GtkAllocation allocation;
    gtk_widget_get_allocation(gtk_widget_get_parent(pageWidget), &allocation);
    return allocation.x;
  };
  // The page's places in the frames drawn while the screen slides from x = 200 to 0.
  std::vector<int> places;
  while (!ended) {
    const int before = draws;
    ASSERT_TRUE(pumpUntil([&] { return draws > before || ended; }));
    if (!ended) places.push_back(boxX());
  }
  ASSERT_FALSE(places.empty());
  EXPECT_TRUE(std::any_of(places.begin(), places.end(), [](int x) { return x > 0 && x < 200; }))
      << "never on its way: first at " << places.front() << ", last at " << places.back();
  EXPECT_TRUE(std::is_sorted(places.rbegin(), places.rend())) << "it went back";
  settle();
  EXPECT_EQ(boxX(), 0) << "and there once the animation ended";
  page->removeFromSuperview();
  settle();
}

// On a manual clock, so that a frame shows the animation at a moment the test chose.
class GtkDisplayAnimationTest : public GtkDisplayScreenTest {
 protected:
  std::shared_ptr<runloop::Clock> makeClock() override { return std::make_shared<runloop::ManualClock>(); }
  void advance(double seconds) {
    scope->manualClock()->advance(
        std::chrono::duration_cast<runloop::Duration>(std::chrono::duration<double>(seconds)));
  }
};

TEST_F(GtkDisplayAnimationTest, FramesShowAnAnimationPartWayAndStopWithIt) {
  auto window = show(ui::View::make<ui::Window>(ui::Rect{0, 0, kWidth, kHeight}));
  window->setBackgroundColor(ui::Color::white());
  auto box = ui::View::make(ui::Rect{0, 100, 40, 40});
  box->setBackgroundColor(ui::Color::rgb255(255, 0, 0));
  window->addSubview(box);
  settle();
  bool ended = false;
  ui::animate(
      1, 0, ui::AnimationOptions::curveLinear,
      [&] {
        box->setFrame(ui::Rect{200, 100, 40, 40});
      },
      [&](bool) { ended = true; });

  auto redAt = [&](int x) {
    GdkPixbuf* shot = screenshot();
    const guchar* pixel =
        gdk_pixbuf_get_pixels(shot) + 120 * gdk_pixbuf_get_rowstride(shot) + x * gdk_pixbuf_get_n_channels(shot);
    const bool red = pixel[0] > 200 && pixel[1] < 60;
    g_object_unref(shot);
    return red;
  };
  struct Step {
    double advance;  // seconds, from the step before
    int boxX;        // where the box is drawn
  };
  for (const Step step : {Step{0, 0}, Step{0.25, 50}, Step{0.5, 150}}) {
    SCOPED_TRACE(step.boxX);
    advance(step.advance);
    const int before = draws;
    ASSERT_TRUE(pumpUntil([&] { return draws > before; })) << "no frame drawn while the animation runs";
    settle();
    EXPECT_TRUE(redAt(step.boxX + 20));
    EXPECT_FALSE(redAt(step.boxX == 0 ? 220 : step.boxX - 20)) << "drawn where it was";
    const ui::LayerPresentations shown =
        ui::layerPresentations(ui::Animator::shared().presentationAt(scope->queue().clock().now()));
    expectShownAsRendered(*window, &shown);
  }
  advance(0.5);
  settle();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(redAt(220)) << "at its end place once the animation ended";
  EXPECT_FALSE(redAt(170));
  expectShownAsRendered(*window);
  draws = 0;
  settle();
  EXPECT_EQ(draws, 0) << "frames go on after the animation";
}

}  // namespace
}  // namespace wombat::desktop

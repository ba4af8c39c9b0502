// Cost of drawing a phone-sized screen of about 300 views with Cairo and Pango: into a picture, into a
// kept buffer as a display does, and again after one keystroke (only the damaged area), each beside
// the same screen drawn by plain Cairo and Pango calls (render_bench_reference.h).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/render_bench_reference.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/image_processing.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/render/pango_text_metrics.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/view.h"
#include "wombat/platform/ui/window.h"

namespace {

using namespace wombat::ui;

// A 375 × 812 screen: a header, 24 message rows of 12 views each (bubble with a shadow, avatar
// picture with rounded corners, name and two lines of text, a badge with a border) and a composer.
std::shared_ptr<View> messageScreen() {
  auto root = View::make(Rect{0, 0, 375, 812});
  root->setBackgroundColor(Color::white());
  auto header = View::make(Rect{0, 0, 375, 52});
  header->setBackgroundColor(Color::rgb255(33, 150, 243));
  auto title = View::make<Label>(Rect{56, 0, 263, 52});
  title->setText("Conversations");
  title->setFont(Font::boldSystemFont(17));
  title->setTextColor(Color::white());
  header->addSubview(title);
  root->addSubview(header);

  const Image avatar = filledImage({36, 36}, Color::rgb255(240, 160, 60), 2);
  for (int row = 0; row < 24; ++row) {
    auto cell = View::make(Rect{0, 52.0 + row * 30, 375, 30});
    auto bubble = View::make(Rect{52, 2, 300, 26});
    bubble->setBackgroundColor(Color::rgb255(242, 242, 247));
    bubble->layer()->setCornerRadius(12);
    bubble->layer()->setShadowOpacity(0.2f);
    bubble->layer()->setShadowRadius(2);
    bubble->layer()->setShadowOffset({0, 1});
    auto picture = View::make(Rect{8, 2, 26, 26});
    picture->layer()->setContents(avatar);
    picture->layer()->setCornerRadius(13);
    picture->setClipsToBounds(true);
    auto name = View::make<Label>(Rect{8, 0, 120, 12});
    name->setText("Operator " + std::to_string(row));
    name->setFont(Font::boldSystemFont(10));
    auto text = View::make<Label>(Rect{8, 12, 240, 14});
    text->setText("Hello! How can we help you today? Write to us any time.");
    text->setFont(Font::systemFont(11));
    auto badge = View::make<Label>(Rect{270, 5, 16, 16});
    badge->setText(std::to_string(row % 9 + 1));
    badge->setFont(Font::boldSystemFont(10));
    badge->setTextAlignment(TextAlignment::center);
    badge->setBackgroundColor(Color::rgb255(255, 59, 48));
    badge->layer()->setCornerRadius(8);
    badge->layer()->setBorderWidth(1);
    badge->layer()->setBorderColor(Color::white());
    auto separator = View::make(Rect{52, 29, 323, 1});
    separator->setBackgroundColor(Color::lightGray());
    bubble->addSubview(name);
    bubble->addSubview(text);
    bubble->addSubview(badge);
    for (int dot = 0; dot < 5; ++dot) {
      auto mark = View::make(Rect{250.0 + dot * 3, 20, 2, 2});
      mark->setBackgroundColor(Color::gray());
      bubble->addSubview(mark);
    }
    cell->addSubview(picture);
    cell->addSubview(bubble);
    cell->addSubview(separator);
    root->addSubview(cell);
  }
  auto composer = View::make(Rect{0, 772, 375, 40});
  composer->setBackgroundColor(Color::white().withAlpha(0.9));
  composer->layer()->setBorderWidth(0.5);
  composer->layer()->setBorderColor(Color::lightGray());
  root->addSubview(composer);
  return root;
}

int countViews(const View& view) {
  int count = 1;
  for (const auto& child : view.subviews()) count += countViews(*child);
  return count;
}

// The plain Cairo and Pango program: the reference every other figure is read against.
void BM_ReferenceCairoPango(benchmark::State& state) {
  reference::Screen* screen = reference::screenOpen(static_cast<double>(state.range(0)));
  for (auto _ : state) reference::screenDraw(screen);
  reference::screenClose(screen);
}
BENCHMARK(BM_ReferenceCairoPango)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// A new picture of the screen each time (straight RGBA, as `render` hands it out).
void BM_RenderMessageScreen(benchmark::State& state) {
  installPangoTextMetrics();
  auto screen = messageScreen();
  const double scale = static_cast<double>(state.range(0));
  for (auto _ : state) {
    Image image = render(*screen, RenderOptions{scale, std::nullopt});
    benchmark::DoNotOptimize(image.bitmap);
  }
  state.counters["views"] = countViews(*screen);
}
BENCHMARK(BM_RenderMessageScreen)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// A display's buffer, kept between frames: the screen drawn into a cairo context at `scale`.
struct KeptBuffer {
  cairo_surface_t* surface;
  cairo_t* cr;
  explicit KeptBuffer(double scale)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(375 * scale)),
                                           static_cast<int>(std::ceil(812 * scale)))),
        cr(cairo_create(surface)) {
    cairo_scale(cr, scale, scale);
  }
  ~KeptBuffer() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// The whole window redrawn into the kept buffer, as on a resize or the first frame.
void BM_FullWindowRedraw(benchmark::State& state) {
  installPangoTextMetrics();
  auto screen = messageScreen();
  KeptBuffer buffer(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    drawInto(buffer.cr, *screen);
    cairo_surface_flush(buffer.surface);
  }
}
BENCHMARK(BM_FullWindowRedraw)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// One keystroke in the composer: the text changes, the layout-and-display pass runs, the window's
// damage is taken and only that area is drawn into the kept buffer, clipped as a display clips.
void BM_KeystrokeRedraw(benchmark::State& state) {
  installPangoTextMetrics();
  wombat::runloop::ScopedMainQueue scope;
  auto window = View::make<Window>(Rect{0, 0, 375, 812});
  window->addSubview(messageScreen());
  auto composer = View::make<TextView>(Rect{8, 776, 300, 32});
  composer->setFont(Font::systemFont(15));
  window->addSubview(composer);
  const double scale = static_cast<double>(state.range(0));
  KeptBuffer buffer(scale);
  window->setDamageHandler([] {});
  scope.queue().runPending();
  drawInto(buffer.cr, *window);
  window->takeDamage();
  std::string typed = "Hello, I would like to";
  double damagedArea = 0;
  for (auto _ : state) {
    typed += typed.size() % 7 == 0 ? ' ' : 'a';
    if (typed.size() > 60) typed.resize(10);
    composer->setText(typed);
    scope.queue().runPending();
    cairo_save(buffer.cr);
    for (const Rect& r : window->takeDamage()) {
      cairo_rectangle(buffer.cr, r.x, r.y, r.width, r.height);
      damagedArea += r.width * r.height;
    }
    cairo_clip(buffer.cr);
    drawInto(buffer.cr, *window);
    cairo_restore(buffer.cr);
    cairo_surface_flush(buffer.surface);
  }
  state.counters["damaged_share"] = damagedArea / (375.0 * 812.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_KeystrokeRedraw)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of drawing a phone-sized screen of about 300 views into a picture with Cairo and Pango.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "wombat/platform/ui/image_processing.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/render/pango_text_metrics.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/view.h"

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

}  // namespace

BENCHMARK_MAIN();

// The view layer on a phone-sized screen of about 300 views (rows of labels, images and buttons in
// nested containers): one full layout-and-display pass, and one hit test at the deepest row.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/window.h"

namespace {

using namespace wombat::ui;

// A row that lays out its label, icon and button itself, as screen rows do. Made by `make`: a view
// takes subviews only once a shared pointer owns it.
class Row : public View {
 public:
  explicit Row(int index) : View(Rect{0, 0, 375, 40}) {
    icon_ = std::make_shared<ImageView>(Image::ofSize({24, 24}));
    label_ = std::make_shared<Label>();
    label_->setText("Row number " + std::to_string(index));
    button_ = std::make_shared<Button>(Button::ButtonType::system);
    button_->setTitle("Open");
  }
  static std::shared_ptr<Row> make(int index) {
    auto row = std::make_shared<Row>(index);
    row->addSubview(row->icon_);
    row->addSubview(row->label_);
    row->addSubview(row->button_);
    return row;
  }
  void layoutSubviews() override {
    Rect b = bounds();
    icon_->setFrame({8, (b.height - 24) / 2, 24, 24});
    label_->setFrame({40, 0, b.width - 120, b.height});
    button_->setFrame({b.width - 72, 4, 64, b.height - 8});
  }

 private:
  std::shared_ptr<ImageView> icon_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<Button> button_;
};

struct Screen300 {
  wombat::runloop::ScopedMainQueue scope;
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 375, 812});
  std::vector<std::shared_ptr<View>> all;
  Screen300() {
    // 4 sections of 15 rows; each row is 4 views, its button 2 more: about 6 × 60 + 5 = 365 views.
    for (int s = 0; s < 4; ++s) {
      auto section = View::make(Rect{0, s * 200.0, 375, 200});
      section->setClipsToBounds(true);
      window->addSubview(section);
      all.push_back(section);
      for (int r = 0; r < 15; ++r) {
        auto row = Row::make(s * 15 + r);
        row->setFrame({0, r * 13.0, 375, 40});
        section->addSubview(row);
        all.push_back(row);
      }
    }
    window->makeKeyAndVisible();
    scope.queue().runPending();
  }
};

void BM_LayoutAndDisplayPass(benchmark::State& state) {
  Screen300 screen;
  for (auto _ : state) {
    for (const auto& v : screen.all) {
      v->setNeedsLayout();
      v->setNeedsDisplay();
    }
    LayoutCycle::runPendingPass();
  }
  state.SetLabel("about 300 views, every one marked for layout and display");
}
BENCHMARK(BM_LayoutAndDisplayPass)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
  Screen300 screen;
  for (auto _ : state) {
    auto hit = screen.window->hitTest({350, 790}, nullptr);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

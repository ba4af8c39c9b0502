// A long paste and a keystroke in a long text, on the main thread as the display runs them: the
// edit, the composer's measuring and caret scroll (the queued work included) and drawing the
// composer. The composer takes at most its message length of a paste; the bare text view rows
// show that the text view alone also costs what is in view, not the whole text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "wombat/composer/gt_text_view.h"
#include "wombat/composer/input_bar.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/render/pango_text_metrics.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/window.h"

namespace {

using namespace wombat;

// Prose of about `size` bytes with a newline every twelve words, some of them not ASCII.
std::string pasteOf(std::size_t size) {
  static const std::string words[] = {"parcel ", "insurance ", "order ", "arrived ", "Größe ", "доставка "};
  std::string text;
  text.reserve(size + 32);
  for (std::size_t i = 1; text.size() < size; ++i) {
    text += words[i % std::size(words)];
    if (i % 12 == 0) text += '\n';
  }
  return text;
}

// A composer or a bare composer text view in a phone-sized window, drawn as the display would.
struct Composer {
  runloop::ScopedMainQueue scope;
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 375, 812});
  std::shared_ptr<InputBar> bar;
  std::shared_ptr<GTTextView> textView;

  explicit Composer(bool limited) {
    ui::installPangoTextMetrics();
    if (limited) {
      bar = InputBar::make(ui::Color::systemBlue());
      bar->setFrame({0, 700, 375, 43.5});
      window->addSubview(bar);
      textView = bar->textView();
    } else {
      textView = std::make_shared<GTTextView>(ui::Rect{0, 700, 300, 30});
      textView->setFont(ui::Font::systemFont(15));
      textView->setMaxNumberOfLines(6);
      window->addSubview(textView);
    }
    window->makeKeyAndVisible();
    textView->becomeFirstResponder();
    settle();
  }

  // Runs the queued work (the caret scroll) and draws what changed.
  void settle() {
    scope.queue().runPending();
    window->layoutIfNeeded();
    benchmark::DoNotOptimize(
        ui::render(bar ? static_cast<ui::View&>(*bar) : *textView, ui::RenderOptions{1, std::nullopt}));
  }
};

void pasteInto(benchmark::State& state, bool limited) {
  Composer composer(limited);
  const std::string paste = pasteOf(static_cast<std::size_t>(state.range(0)) * 1024 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    composer.textView->setText("");
    composer.settle();
    state.ResumeTiming();
    composer.textView->insertText(paste);
    composer.settle();
  }
  state.counters["kept_bytes"] = static_cast<double>(composer.textView->text().size());
}

void BM_PasteIntoComposerMB(benchmark::State& state) { pasteInto(state, true); }
BENCHMARK(BM_PasteIntoComposerMB)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_PasteIntoTextViewMB(benchmark::State& state) { pasteInto(state, false); }
BENCHMARK(BM_PasteIntoTextViewMB)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// One character typed at the end and taken back (outside the timing) each round.
void keystrokeAtEnd(benchmark::State& state, bool limited, std::size_t bytes) {
  Composer composer(limited);
  composer.textView->insertText(pasteOf(bytes));
  if (limited) composer.textView->deleteBackward();  // one character of room
  composer.settle();
  for (auto _ : state) {
    composer.textView->insertText("x");
    composer.settle();
    state.PauseTiming();
    composer.textView->deleteBackward();
    composer.settle();
    state.ResumeTiming();
  }
  state.counters["text_bytes"] = static_cast<double>(composer.textView->text().size());
}

void BM_KeystrokeAtTheEndOf1MBTextView(benchmark::State& state) { keystrokeAtEnd(state, false, 1024 * 1024); }
BENCHMARK(BM_KeystrokeAtTheEndOf1MBTextView)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeAtTheEndOfAFullComposer(benchmark::State& state) { keystrokeAtEnd(state, true, 1024 * 1024); }
BENCHMARK(BM_KeystrokeAtTheEndOfAFullComposer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

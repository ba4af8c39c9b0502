// A long text in the composer's text view, measured with the real Pango metrics: the work is
// counted in bytes handed to the metrics, so the checks do not depend on the machine's speed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "wombat/composer/gt_text_view.h"
#include "wombat/platform/ui/render/pango_text_metrics.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

// Pango's metrics, counting the bytes they lay out.
class CountingMetrics : public ui::TextMetrics {
 public:
  double lineHeight(const ui::Font& font) const override { return pango_.lineHeight(font); }
  std::vector<ui::LineFragment> lineFragments(const std::string& text, const ui::Font& font,
                                              const ui::TextContainer& container) const override {
    bytes += text.size();
    return pango_.lineFragments(text, font, container);
  }
  mutable std::size_t bytes = 0;

 private:
  ui::PangoTextMetrics pango_;
};

// Words of prose, about `size` bytes, one paragraph or (with `lineEvery`) a newline that often.
std::string prose(std::size_t size, std::size_t lineEvery = 0) {
  static const std::string words[] = {"parcel ", "insurance ", "order ", "arrived ", "Größe ", "доставка "};
  std::string text;
  std::size_t i = 0;
  while (text.size() < size) {
    text += words[i++ % std::size(words)];
    if (lineEvery > 0 && i % lineEvery == 0) text += '\n';
  }
  return text;
}

class GTTextViewLongTextTest : public ::testing::Test {
 protected:
  GTTextViewLongTextTest() {
    textView->setFont(ui::Font::systemFont(15));
    textView->setTextContainerInset({6, 8, 6, 0});
    textView->setLineFragmentPadding(0);
    textView->setMaxNumberOfLines(6);
    fixture.window->addSubview(textView);
    textView->becomeFirstResponder();
  }

  // Pastes `text`, gives the view the height it asked for, and lets the queued scroll run.
  void paste(const std::string& text) {
    textView->insertText(text);
    textView->setFrame({0, 0, 300, textView->expectedHeight()});
    fixture.advance(0);
  }

  // The caret at the text's end lies inside the visible part of the view.
  void expectCaretVisible() {
    const ui::Rect caret = textView->caretRect(textView->text().size());
    const ui::Rect visible = textView->bounds();
    EXPECT_GE(caret.y, visible.y - 1e-9);
    EXPECT_LE(caret.maxY(), visible.maxY() + 1e-9);
    EXPECT_GE(textView->contentSize().height, caret.maxY());
  }

  ui::uitest::UiFixture fixture;
  std::shared_ptr<CountingMetrics> metrics = std::make_shared<CountingMetrics>();
  ui::ScopedTextMetrics scoped{metrics};
  std::shared_ptr<GTTextView> textView = std::make_shared<GTTextView>(ui::Rect{0, 0, 300, 30});
};

TEST_F(GTTextViewLongTextTest, APasteAndAKeystrokeCostTheirBlocksNotTheWholeText) {
  struct Case {
    const char* name;
    std::string text;
    // What a paste may lay out at most: for a text within the first measured part all of it,
    // once; beyond, that part and the blocks around the caret.
    std::size_t pasteBudget;
  };
  const std::size_t blocks = 6 * ui::TextBlockLayout::kMaxBytes;
  const Case cases[] = {
      {"a 30 KB line", prose(30 * 1024), 2 * 30 * 1024 + blocks},
      {"1 MB of lines", prose(1024 * 1024, 12), 2 * ui::TextView::kMeasuredContentBytes + blocks},
      {"1 MB in one line", prose(1024 * 1024), 2 * ui::TextView::kMeasuredContentBytes + blocks},
  };
  const double cap = 6 * 18 + 12;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    textView->setText("");
    metrics->bytes = 0;
    paste(c.text);
    EXPECT_EQ(textView->expectedHeight(), cap) << "the view grows to its cap and no further";
    EXPECT_TRUE(textView->isScrollEnabled());
    EXPECT_LE(metrics->bytes, c.pasteBudget);
    expectCaretVisible();

    metrics->bytes = 0;
    textView->insertText("x");
    fixture.advance(0);
    EXPECT_LE(metrics->bytes, 8 * ui::TextBlockLayout::kMaxBytes) << "a keystroke at the end";
    expectCaretVisible();
  }
}

TEST_F(GTTextViewLongTextTest, AShortTextIsMeasuredWhole) {
  // Under the cap nothing is estimated: the height is the text's own.
  paste("one\ntwo\nthree");
  EXPECT_EQ(textView->expectedHeight(), std::ceil(3 * metrics->lineHeight(ui::Font::systemFont(15))) + 12);
  EXPECT_FALSE(textView->isScrollEnabled());
  expectCaretVisible();
}

}  // namespace
}  // namespace wombat

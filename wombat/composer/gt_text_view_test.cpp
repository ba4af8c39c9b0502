/*
 * Checks how GTTextView works out its wanted height, shows its placeholder and keeps the caret in
 * view, along with the default line cap for each device kind. A content change leads through
 * setContentSize to updateExpectedHeight, which measures the text, compares it with the cap,
 * switches scrolling, reports to the delegate and queues a scroll to the caret. The view never
 * resizes itself, so tests that need the new size set the frame as an owner would, then run the
 * main queue. With fixed metrics a text of n whole lines is expected to be n × 18 + 12 high.
 */
#include "wombat/composer/gt_text_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "wombat/composer/composer_test_support.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

using composertest::composerMetrics;

// Characters 7.5 points wide at 15 pt; a 15 pt line is 17.9 high (18 rounded up).
class HeightRecorder : public GTTextViewDelegate {
 public:
  // Keeps repeats too, since the number of reports matters as much as their values.
  void textViewHeightChanged(GTTextView&, double newHeight) override { heights.push_back(newHeight); }
  std::vector<double> heights;
};

class GTTextViewTest : public ::testing::Test {
 protected:
  // The insets leave 200 − 8 = 192 points for a line and add 6 + 6 = 12 to the height. No line cap
  // is set, so the view starts uncapped and tests that need scrolling set their own.
  GTTextViewTest() {
    textView->setFont(ui::Font::systemFont(15));
    textView->setTextContainerInset({6, 8, 6, 0});
    textView->setLineFragmentPadding(0);
    fixture.window->addSubview(textView);
  }

  ui::uitest::UiFixture fixture;
  // Must precede the text view, whose measurements use whichever metrics are current.
  ui::ScopedTextMetrics metrics{composerMetrics()};
  std::shared_ptr<GTTextView> textView = std::make_shared<GTTextView>(ui::Rect{0, 0, 200, 30});
};

TEST_F(GTTextViewTest, PlaceholderShowsOnlyOverAnEmptyTextAndFillsTheInsetArea) {
  textView->setPlaceholder("Type here");
  EXPECT_EQ(textView->placeholderLabel()->text(), "Type here");
  // setPlaceholder only fills the label; layoutSubviews decides whether it shows and where, so
  // each step of this test runs a layout before looking.
  textView->layoutIfNeeded();
  const auto& label = textView->placeholderLabel();
  EXPECT_FALSE(label->isHidden());
  // x and y are the left and top insets; the size is 200 − 8 by 30 − 12.
  EXPECT_EQ(label->frame(), (ui::Rect{8, 6, 192, 18}));
  EXPECT_EQ(textView->subviews().front(), label) << "the placeholder lies behind everything else";
  EXPECT_EQ(label->textColor(), ui::Color::rgb255(179, 179, 179));

  textView->insertText("a");
  textView->layoutIfNeeded();
  EXPECT_TRUE(label->isHidden());

  textView->deleteBackward();
  textView->layoutIfNeeded();
  EXPECT_FALSE(label->isHidden());

  textView->setPlaceholder("");
  // Changing the placeholder only sets the label's text, so the view is marked for layout
  // explicitly to have the visibility decided again.
  textView->setNeedsLayout();
  textView->layoutIfNeeded();
  EXPECT_TRUE(label->isHidden()) << "an empty placeholder never shows";
}

// No layout runs here: the setters pass the values straight to the label.
TEST_F(GTTextViewTest, FontAndAlignmentReachThePlaceholderAtOnce) {
  textView->setFont(ui::Font::boldSystemFont(13));
  EXPECT_EQ(textView->placeholderLabel()->font(), ui::Font::boldSystemFont(13));
  textView->setTextAlignment(ui::TextAlignment::right);
  EXPECT_EQ(textView->placeholderLabel()->textAlignment(), ui::TextAlignment::right);
  textView->setPlaceholderColor(ui::Color::red());
  EXPECT_EQ(textView->placeholderColor(), ui::Color::red());
}

TEST_F(GTTextViewTest, TheHeightDelegateIsAlsoTheTextDelegate) {
  auto delegate = std::make_shared<HeightRecorder>();
  // The view holds its delegate weakly, so the local shared pointer is what keeps it alive. An
  // empty pointer, as passed below, clears both roles together.
  textView->setTextViewDelegate(delegate);
  EXPECT_EQ(textView->delegate(), delegate);
  textView->setTextViewDelegate({});
  EXPECT_EQ(textView->textViewDelegate(), nullptr);
  EXPECT_EQ(textView->delegate(), nullptr);
}

TEST_F(GTTextViewTest, ExpectedHeightFollowsTheTextUpToTheLineCap) {
  struct Case {
    const char* text;
    // Zero and negative values both mean no cap: the limit becomes the largest double, which the
    // text never reaches, so scrolling stays off.
    double maxLines;
    double expectedHeight;
    bool scrolls;
  };
  // Cap with 4 lines: 4 × 18 + 12 = 84.
  const Case cases[] = {
      {"", 4, 17.9 + 12, false},  // shorter than a line: the unrounded line height
      {"hello", 4, 30, false},
      {"a\nb", 4, 48, false},
      {"a\nb\nc", 4, 66, false},
      {"a\nb\nc\nd", 4, 84, true},  // exactly at the cap already scrolls
      {"a\nb\nc\nd\ne\nf", 4, 84, true},
      {"a\nb\nc\nd\ne\nf", 0, 120, false},  // no cap
      {"a\nb\nc\nd\ne\nf", -1, 120, false},
  };
  auto delegate = std::make_shared<HeightRecorder>();
  textView->setTextViewDelegate(delegate);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Setting the cap does not recompute anything by itself, so it goes before the text and the
    // explicit update.
    textView->setMaxNumberOfLines(c.maxLines);
    textView->setText(c.text);
    // Setting the text can already report a height through the content size; clearing here leaves
    // just the report of the explicit call.
    delegate->heights.clear();
    textView->updateExpectedHeight();
    EXPECT_NEAR(textView->expectedHeight(), c.expectedHeight, 1e-9);
    EXPECT_EQ(textView->isScrollEnabled(), c.scrolls);
    // An exact comparison works although the height may be fractional, because the delegate gets
    // the very value that was stored.
    EXPECT_EQ(delegate->heights, std::vector<double>{textView->expectedHeight()});
  }
  // Unchanged heights are reported again: the receiver filters repeats.
  delegate->heights.clear();
  textView->updateExpectedHeight();
  textView->updateExpectedHeight();
  EXPECT_EQ(delegate->heights.size(), 2u);
}

TEST_F(GTTextViewTest, LongWrappedTextMeasuresInTheFrameWidthLessTheInsets) {
  // 192 points of line hold 25 characters of 7.5: 60 characters are three lines.
  textView->setMaxNumberOfLines(0);
  textView->setText(std::string(60, 'x'));
  // 60 / 25 gives two full lines and a rest of 10 characters, so three lines and 66 points. The
  // minimum height below ignores the text and stays at one line, 18 + 12.
  EXPECT_EQ(textView->measureTextHeight(), 3 * 18 + 12);
  EXPECT_EQ(textView->minimumHeight(), 30);
}

// The two formulas treat a missing font differently: measuring counts only the insets, 12, while
// the line height falls back to 20, so one line is 20 + 12 = 32.
TEST_F(GTTextViewTest, WithoutAFontTheTextCountsNothingAndALineIsTwentyHigh) {
  auto bare = std::make_shared<GTTextView>(ui::Rect{0, 0, 200, 30});
  bare->setTextContainerInset({6, 8, 6, 0});
  bare->setText("hello\nworld");
  EXPECT_EQ(bare->measureTextHeight(), 12);
  EXPECT_EQ(bare->minimumHeight(), 32);
  bare->setMaxNumberOfLines(1);
  // The one-line cap is 32 and the measured height 12, so the view stays below it and does not
  // scroll.
  bare->updateExpectedHeight();
  EXPECT_EQ(bare->expectedHeight(), 12);
  EXPECT_FALSE(bare->isScrollEnabled());
}

// Nothing calls updateExpectedHeight here; the reports come from the content size changing as text
// is inserted. The line break alone opens a second line, 2 × 18 + 12 = 48, still under the cap of
// 84.
TEST_F(GTTextViewTest, TypingGrowsTheViewThroughItsContentSize) {
  auto delegate = std::make_shared<HeightRecorder>();
  textView->setTextViewDelegate(delegate);
  textView->setMaxNumberOfLines(4);
  textView->becomeFirstResponder();
  textView->insertText("a");
  textView->insertText("\n");
  ASSERT_FALSE(delegate->heights.empty());
  EXPECT_EQ(delegate->heights.back(), 48);
  EXPECT_FALSE(textView->isScrollEnabled());
}

TEST_F(GTTextViewTest, TheCaretIsScrolledIntoViewAfterTheLayoutPass) {
  textView->setMaxNumberOfLines(2);  // cap 48
  textView->becomeFirstResponder();
  textView->insertText("1\n2\n3\n4\n5\n6");
  ASSERT_TRUE(textView->isScrollEnabled());
  // Plays the owner's part by granting the wanted height. The six lines need 120 points and the
  // view gets 48, so the caret at the end lies outside until it is scrolled to.
  textView->setFrame({0, 0, 200, textView->expectedHeight()});
  EXPECT_EQ(textView->contentOffset().y, 0) << "the scroll waits for the main queue";
  // Runs the queued tasks without moving time forward.
  fixture.advance(0);
  const ui::Rect caret = textView->caretRect(textView->text().size());
  EXPECT_GT(textView->contentOffset().y, 0);
  EXPECT_LE(caret.maxY(), textView->contentOffset().y + textView->bounds().height + 1e-9);
}

TEST_F(GTTextViewTest, ACaretQueuedBeyondATextThatThenShrankStaysInsideIt) {
  textView->setMaxNumberOfLines(2);
  textView->becomeFirstResponder();
  textView->insertText("1\n2\n3\n4\n5\n6");
  textView->setFrame({0, 0, 200, 48});
  textView->scrollToCaret();  // queued with the caret at the end of the long text
  // The queued task keeps the old range, which ends at 11, while the text is now 1 long. It takes
  // the smaller of the two, so the caret is measured inside the text.
  textView->setText("1");
  fixture.advance(0);
  EXPECT_EQ(textView->contentOffset().y, 0) << "a one-line text has nothing to scroll to";
}

TEST(DefaultNumberOfLinesTest, DependsOnTheIdiomAndThePhoneScreenHeight) {
  struct Case {
    ui::UserInterfaceIdiom idiom;
    double screenHeight;
    double lines;
  };
  // 567.5 and 568 sit on either side of the phone limit, which is strict: exactly 568 already gets
  // 6 lines. The height of 480 for the other idioms shows that only phones depend on it.
  const Case cases[] = {
      {ui::UserInterfaceIdiom::phone, 480, 4},       {ui::UserInterfaceIdiom::phone, 567.5, 4},
      {ui::UserInterfaceIdiom::phone, 568, 6},       {ui::UserInterfaceIdiom::phone, 812, 6},
      {ui::UserInterfaceIdiom::pad, 480, 8},         {ui::UserInterfaceIdiom::pad, 1024, 8},
      {ui::UserInterfaceIdiom::unspecified, 480, 6}, {ui::UserInterfaceIdiom::tv, 1080, 6},
  };
  // Device and screen are shared by all tests, so their values are copied here and put back after
  // the loop. The loop uses only EXPECT checks, which do not return early, so a mismatch still
  // reaches the restoring lines.
  const auto savedIdiom = ui::Device::current().userInterfaceIdiom();
  const auto savedBounds = ui::Screen::main().bounds();
  for (const auto& c : cases) {
    ui::Device::current().setUserInterfaceIdiom(c.idiom);
    ui::Screen::main().setBounds({0, 0, 320, c.screenHeight});
    EXPECT_EQ(defaultNumberOfLines(), c.lines) << static_cast<int>(c.idiom) << " " << c.screenHeight;
  }
  ui::Device::current().setUserInterfaceIdiom(savedIdiom);
  ui::Screen::main().setBounds(savedBounds);
}

}  // namespace
}  // namespace wombat

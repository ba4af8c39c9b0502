/*
 * Drives a GTTextInputBar inside a test window and checks its geometry, its delegate calls and its
 * help icon. A text change makes the bar's text view work out a wanted height, which the bar turns
 * into its own frame height, the height constraints and a delegate call; the first character typed
 * and the last one deleted also move the right view. Fixed text metrics make the expected numbers
 * predictable, while the recording delegate and the shared Animator show what happened and how
 * often. The icon test does without the fixture class and makes a fresh bar for each lookup.
 */
#include "wombat/composer/gt_text_input_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "wombat/composer/composer_test_support.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/image_codec.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

using composertest::composerMetrics;

// Characters 7.5 points wide at 15 pt; a 15 pt line is 17.9 high (18 rounded up), so one line of
// the bar's text view is 18 + 6 + 6 = 30 high.
class RecordingBarDelegate : public GTTextInputBarDelegate {
 public:
  bool textViewShouldBeginEditing(GTTextView&) override { return allowBegin; }
  bool shouldChangeTextIn(GTTextView&, ui::TextRange, const std::string&) override { return allowChange; }
  // Keeps the whole text after each change, so the list shows how often the bar reported as well
  // as in which order.
  void textViewDidChange(GTTextView& textView) override { changes.push_back(textView.text()); }
  // Receives the height of the whole bar, not that of the text view: 61.5 where the text view
  // wants 48.
  void inputBarDidChangeHeight(double height) override { heights.push_back(height); }
  // Both answers start as yes, so editing works normally until a test turns one of them off.
  bool allowBegin = true;
  bool allowChange = true;
  std::vector<std::string> changes;
  std::vector<double> heights;
};

class GTTextInputBarTest : public ::testing::Test {
 protected:
  GTTextInputBarTest() {
    fixture.window->addSubview(bar);
    bar->addConstraint(heightConstraint);
    bar->setDelegate(delegate);
    bar->layoutIfNeeded();
    // The Animator is shared between tests, so whatever it recorded earlier or during this setup
    // is dropped and the slide counts start from zero.
    ui::Animator::shared().clearRecorded();
  }

  // Counts add up within a test: one after the view slid in, two after it slid out again.
  std::size_t rightViewSlides() const {
    return ui::Animator::shared().animationsOf(*rightView, ui::AnimatedProperty::frame).size();
  }

  ui::uitest::UiFixture fixture;
  // Members are initialised in declaration order, so these metrics are in place before the bar and
  // its text view first measure anything. The constraint below likewise needs the bar to exist
  // already.
  ui::ScopedTextMetrics metrics{composerMetrics()};
  std::shared_ptr<GTTextInputBar> bar = GTTextInputBar::make({0, 700, 375, 43.5});
  std::shared_ptr<ui::LayoutConstraint> heightConstraint =
      ui::LayoutConstraint::make(bar, ui::LayoutAttribute::height, 43.5);
  std::shared_ptr<RecordingBarDelegate> delegate = std::make_shared<RecordingBarDelegate>();
  // As high as the one-line bar, so centring it leaves y at 0. It stays unattached until a test
  // calls setRightView.
  std::shared_ptr<ui::View> rightView = std::make_shared<ui::View>(ui::Rect{0, 0, 52, 43.5});
};

TEST_F(GTTextInputBarTest, StartsAsAOneLineStripWithAHiddenOverlay) {
  const auto& textView = bar->textView();
  EXPECT_EQ(textView->placeholder(), "Type here");
  EXPECT_EQ(textView->font(), ui::Font::systemFont(15));
  EXPECT_EQ(textView->textContainerInset(), (ui::EdgeInsets{6, 8, 6, 0}));
  EXPECT_EQ(textView->maxNumberOfLines(), defaultNumberOfLines());
  EXPECT_EQ(bar->backgroundColor(), ui::Color::groupTableViewBackground());
  EXPECT_EQ(bar->intrinsicContentSize().height, 43.5);

  // Text view: x = 15, width 375 − 30, top (43.5 − 30) / 2.
  EXPECT_EQ(textView->frame().x, 15);
  EXPECT_EQ(textView->frame().y, 6.75);
  EXPECT_EQ(textView->frame().width, 345);
  EXPECT_EQ(bar->disableView()->frame(), textView->frame());
  EXPECT_TRUE(bar->disableView()->isHidden());
  EXPECT_EQ(bar->subviews().back(), bar->disableView()) << "the overlay lies over the text";
  EXPECT_EQ(bar->helpButton()->superview(), bar->disableView());
  // The button's frame is relative to the overlay, which itself starts at x = 15 in the bar.
  EXPECT_EQ(bar->helpButton()->frame().x, 190);
  EXPECT_EQ(bar->helpButton()->frame().y, 0);
  EXPECT_EQ(bar->helpButton()->iconSize(), 18);
}

// The bar is always 43.5 − 30 = 13.5 points higher than its text here. A new text reaches the bar
// through the text view's updateExpectedHeight, and the bar passes the result on to its frame,
// both constraints and the delegate.
TEST_F(GTTextInputBarTest, TextHeightsBecomeBarHeights) {
  auto observer = std::make_shared<GTKeyboardObservingView>();
  auto observerHeight = ui::LayoutConstraint::make(observer, ui::LayoutAttribute::height, 44);
  observer->addConstraint(observerHeight);
  bar->setKeyboardObserver(observer);

  bar->setText("hello");
  EXPECT_EQ(bar->textView()->expectedHeight(), 30);
  EXPECT_EQ(bar->frame().height, 43.5);

  bar->setText("hello\nworld");  // two lines measure 36: the text view wants 48
  EXPECT_EQ(bar->textView()->expectedHeight(), 48);
  EXPECT_EQ(bar->frame(), (ui::Rect{0, 700, 375, 61.5})) << "the bar grows downward from its origin";
  EXPECT_EQ(heightConstraint->constant, 61.5);
  EXPECT_EQ(observerHeight->constant, 61.5);
  EXPECT_EQ(delegate->heights.back(), 61.5);
  EXPECT_EQ(bar->textView()->frame().height, 48);
  EXPECT_EQ(bar->textView()->frame().y, 6.75) << "the text stays at the top of the bar";

  // The empty text counts with the unrounded line height: a little under one line.
  bar->setText("");
  // 17.9 + 12 + 13.5 = 43.4; the fractions are not exact in binary, hence the tolerance.
  EXPECT_NEAR(bar->frame().height, 43.4, 1e-9);
  EXPECT_EQ(heightConstraint->constant, 43.5) << "constraints never go below the one-line height";
  // The observer's constraint comes back to 44, the value it had at the start, and not to the
  // bar's 43.5.
  EXPECT_EQ(observerHeight->constant, 44);
}

// The text view reports its height on every update, even an unchanged one, so the bar has to
// filter repeats. It does so by the last reported height and not by its current frame.
TEST_F(GTTextInputBarTest, ARepeatedHeightChangesNothing) {
  delegate->heights.clear();
  bar->textViewHeightChanged(*bar->textView(), 48);
  // Puts the frame out of step with the last report: had the second 48 been handled, the height
  // would be 61.5 again.
  bar->setFrame({0, 0, 375, 10});
  bar->textViewHeightChanged(*bar->textView(), 48);
  EXPECT_EQ(delegate->heights, std::vector<double>{61.5});
  EXPECT_EQ(bar->frame().height, 10) << "the second report of 48 was dropped";
}

// Sliding depends on the text turning from empty to non-empty or back, not on each edit. The
// delegate, in contrast, hears of all four edits.
TEST_F(GTTextInputBarTest, TheRightViewSlidesInWithTheFirstCharacterAndOutWithTheLast) {
  bar->setRightView(rightView);
  EXPECT_EQ(rightView->frame().x, 375) << "laid out at once, just beyond the right edge";
  EXPECT_EQ(rightView->frame().y, 0);

  bar->textView()->insertText("h");
  ASSERT_EQ(rightViewSlides(), 1u);
  EXPECT_EQ(ui::Animator::shared().animationsOf(*rightView, ui::AnimatedProperty::frame)[0]->duration, 0.2);
  // The frame holds its final value as soon as the slide starts: no time is advanced before this
  // check. The text gives up the view's 52 points plus a gap of 5.
  EXPECT_EQ(rightView->frame().x, 375 - 15 - 52);
  EXPECT_EQ(bar->textView()->frame().width, 375 - 30 - 52 - 5);
  bar->textView()->insertText("i");
  EXPECT_EQ(rightViewSlides(), 1u) << "more text does not animate again";

  // The first deletion leaves "h" and moves nothing; only the second empties the text and starts
  // the slide out.
  bar->textView()->deleteBackward();
  bar->textView()->deleteBackward();
  EXPECT_EQ(rightViewSlides(), 2u);
  EXPECT_EQ(rightView->frame().x, 375);
  EXPECT_EQ(delegate->changes, (std::vector<std::string>{"h", "hi", "h", ""}));
}

// A text set from code must have the same effects as a typed one: placeholder, right view and
// delegate all follow, with one report for each call.
TEST_F(GTTextInputBarTest, SettingTheTextRunsTheChangeHandlingOnce) {
  bar->setRightView(rightView);
  bar->setText("typed");
  EXPECT_TRUE(bar->textView()->placeholderLabel()->isHidden());
  EXPECT_EQ(rightView->frame().x, 308);
  bar->setText("");
  EXPECT_FALSE(bar->textView()->placeholderLabel()->isHidden());
  EXPECT_EQ(rightView->frame().x, 375);
  EXPECT_EQ(delegate->changes, (std::vector<std::string>{"typed", ""}));

  bar->setAlwaysShowRightButton(true);
  bar->setText("x");
  bar->setText("");
  // The two slides are those of "typed" and of the empty text before the switch; the later "x" and
  // its removal add none.
  EXPECT_EQ(rightViewSlides(), 2u) << "an always-shown right view never slides";
}

// Side views are placed against the bottom 43.5 points of the bar, so they stay beside the last
// line when the text grows.
TEST_F(GTTextInputBarTest, SideViewsAreCentredInTheBottomStrip) {
  auto left = std::make_shared<ui::View>(ui::Rect{0, 0, 30, 20});
  bar->setLeftView(left);
  EXPECT_EQ(left->frame().x, 0) << "the left view waits for the next layout";
  bar->setFrame({0, 700, 375, 61.5});
  bar->layoutIfNeeded();
  // y = ceil(61 − ((43.5 − 20) / 2 + 20)) = 30
  EXPECT_EQ(left->frame(), (ui::Rect{15, 30, 30, 20}));
  // The text starts 5 points after the left view and loses the same 35 points of width, so its
  // right edge stays at 360.
  EXPECT_EQ(bar->textView()->frame().x, 15 + 30 + 5);
  EXPECT_EQ(bar->textView()->frame().width, 345 - 35);
}

TEST_F(GTTextInputBarTest, TheBorderFramesTheTextWithItsPadding) {
  EXPECT_TRUE(bar->subviews().front()->isHidden());
  // The order is top, left, bottom, right.
  bar->setTextViewBorderPadding({2, 4, 2, 6});
  bar->setShowTextViewBorder(true);
  const auto border = bar->subviews().front();
  EXPECT_FALSE(border->isHidden()) << "shown at once";
  EXPECT_EQ(border->layer()->cornerRadius(), 4);
  EXPECT_EQ(border->layer()->borderWidth(), 1);
  EXPECT_EQ(border->layer()->borderColor(), ui::Color::white(0.9));
  bar->setTextViewCornerRadius(8);
  EXPECT_EQ(border->layer()->cornerRadius(), 8);

  // The frames are read only after this update. Sideways the padding comes out of the text, 15 + 4
  // = 19 and 345 − 10 = 335, so the border keeps the old 15 to 360; vertically the border reaches
  // 2 points beyond the text on both sides.
  bar->updateViews(false);
  const ui::Rect text = bar->textView()->frame();
  EXPECT_EQ(text.x, 19);
  EXPECT_EQ(text.width, 345 - 10);
  EXPECT_EQ(border->frame(), (ui::Rect{text.x - 4, text.y - 2, text.width + 10, text.height + 4}));
}

TEST_F(GTTextInputBarTest, TheDelegatesAnswersReachTheTextView) {
  const auto& textView = bar->textView();
  delegate->allowChange = false;
  EXPECT_FALSE(textView->insertText("a"));
  EXPECT_EQ(textView->text(), "");
  delegate->allowBegin = false;
  EXPECT_FALSE(textView->becomeFirstResponder());

  // Both flags are still false, so the successes below can only come from having no delegate,
  // which counts as consent.
  bar->setDelegate({});
  EXPECT_TRUE(textView->becomeFirstResponder());
  EXPECT_TRUE(textView->insertText("a"));
}

TEST(GTTextInputBarHelpIconTest, ComesFromTheLibraryBundleFirstThenFromTheHostsOwn) {
  ui::uitest::UiFixture fixture;
  bundle::TemporaryBundle library;
  bundle::TemporaryBundle host;
  const auto dot = ui::encodePng(ui::Bitmap(1, 1));
  ASSERT_TRUE(dot);
  bundle::setLibraryBundleDirectory(library.directory());
  bundle::setMainBundleDirectory(host.directory());
  // A new bar each time, so that every call looks the icon up with the bundles as they are at that
  // moment.
  auto iconOf = [] { return GTTextInputBar::make()->helpButton()->icon()->image(); };

  EXPECT_FALSE(iconOf()) << "no image anywhere: the button has no icon";

  host.write("question-circle-sm.png", *dot);
  auto fromHost = iconOf();
  ASSERT_TRUE(fromHost);
  EXPECT_EQ(fromHost->bitmap->width, 1);
  EXPECT_TRUE(fromHost->isTemplate());

  // The images differ in pixel width, 1 for the host and 3 for the library, so the width tells
  // which bundle supplied the icon.
  library.write("question-circle-sm@3x.png", *ui::encodePng(ui::Bitmap(3, 3)));
  auto fromLibrary = iconOf();
  ASSERT_TRUE(fromLibrary);
  EXPECT_EQ(fromLibrary->bitmap->width, 3) << "the library's own image wins";
  EXPECT_TRUE(fromLibrary->isTemplate());

  // These settings are not tied to the local bundles, so they are reset to keep later tests from
  // using this test's directories.
  bundle::setLibraryBundleDirectory(std::nullopt);
  bundle::setMainBundleDirectory(std::nullopt);
}

}  // namespace
}  // namespace wombat

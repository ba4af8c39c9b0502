/*
 * Checks a text view against fixed text metrics, so wrapped lines, heights and caret places can be
 * worked out by hand. The first test feeds the delegate calls, the content-size assignments and
 * the edit-processed signal into one journal, and compares their order after typed text and after
 * text set by code. The second checks caret rectangles and that a narrower frame gives taller
 * content.
 */
#include "wombat/platform/ui/text_view.h"

#include <gtest/gtest.h>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/fixed_text_metrics.h"

namespace wombat::ui {
namespace {

// Logs the delegate calls and the content-size assignments in one journal.
struct Journal {
  std::vector<std::string> entries;
};

class JournalTextView : public TextView {
 public:
  JournalTextView(Journal* j, const Rect& frame) : TextView(frame), journal(j) {}
  // Journals the call itself, before the base class handles it, so assigning an unchanged size
  // would show up too.
  void setContentSize(Size size) override {
    if (journal) journal->entries.push_back("contentSize");
    TextView::setContentSize(size);
  }
  Journal* journal;
};

class JournalDelegate : public TextViewDelegate {
 public:
  explicit JournalDelegate(Journal* j) : journal(j) {}
  bool shouldChangeTextIn(TextView&, TextRange, const std::string& text) override {
    journal->entries.push_back("shouldChange:" + text);
    // Refuses exactly "!"; the question is journalled first, so a refused change leaves an entry
    // as well.
    return text != "!";
  }
  void textViewDidChange(TextView&) override { journal->entries.push_back("didChange"); }
  void textViewDidChangeSelection(TextView&) override { journal->entries.push_back("selection"); }
  void textViewDidBeginEditing(TextView&) override { journal->entries.push_back("begin"); }
  Journal* journal;
};

class TextViewTest : public ::testing::Test {
 protected:
  TextViewTest() : metrics(std::make_shared<FixedTextMetrics>(0.5, 1.2)), scoped(metrics) {}
  runloop::ScopedMainQueue scope;
  // Must stay declared before `scoped`, whose initialiser reads it: members are built in
  // declaration order.
  std::shared_ptr<FixedTextMetrics> metrics;
  ScopedTextMetrics scoped;
  Journal journal;
};

TEST_F(TextViewTest, TypingAsksChangesProcessesMeasuresAndTellsInThatOrder) {
  metrics->setLineHeight(15, 17.9);
  auto view = std::make_shared<JournalTextView>(&journal, Rect{0, 0, 100, 40});
  view->setFont(Font::systemFont(15));
  view->setTextContainerInset({6, 8, 6, 0});
  view->setLineFragmentPadding(0);
  auto delegate = std::make_shared<JournalDelegate>(&journal);
  view->setDelegate(delegate);
  auto processed = view->editProcessed().subscribe([&](const rx::Unit&) { journal.entries.push_back("processed"); });
  EXPECT_TRUE(view->becomeFirstResponder());
  // Drops what the set-up and becoming first responder logged, so the next comparison sees the
  // typing alone.
  journal.entries.clear();

  view->insertText("hi");
  EXPECT_EQ(view->text(), "hi");
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"shouldChange:hi", "processed", "selection", "didChange"}));
  // One line of 17.9 plus insets of 6 and 6 is 29.9, rounded up to 30.
  EXPECT_EQ(view->contentSize().height, std::ceil(17.9 + 12));
  journal.entries.clear();

  // A refused change changes nothing; code that sets the text skips the question and did-change.
  EXPECT_FALSE(view->insertText("!"));
  EXPECT_EQ(view->text(), "hi");
  journal.entries.clear();
  view->setText(std::string(30, 'x'));  // 30 chars of 7.5 points wrap into 3 lines in 92 points
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"processed", "contentSize"}));
  // 92 points hold 12 characters (90 points), so 30 split into 12, 12 and 6; 53.7 + 12 rounds up
  // to 66.
  EXPECT_EQ(view->contentSize().height, std::ceil(3 * 17.9 + 12));

  view->deleteBackward();
  EXPECT_EQ(view->text(), std::string(29, 'x'));
  view->resignFirstResponder();
}

TEST_F(TextViewTest, TheCaretSitsAfterTheTextOnItsLine) {
  auto view = std::make_shared<TextView>(Rect{0, 0, 100, 40});
  view->setFont(Font::systemFont(10));  // 5 points a character, lines of 12
  view->setTextContainerInset({8, 0, 8, 0});
  view->setText("abc\nde");
  // Two characters of 5 points after a 5 point lead, on the first line, which starts at the top
  // inset of 8.
  EXPECT_EQ(view->caretRect(2), (Rect{5 + 10, 8, 2, 12}));
  // Offset 6 is the end of the text: the newline takes offset 3, so the caret is two characters
  // into line two.
  EXPECT_EQ(view->caretRect(6), (Rect{5 + 10, 8 + 12, 2, 12}));
  // A frame width change recomputes the content size.
  view->setText(std::string(20, 'x'));
  double before = view->contentSize().height;
  view->setFrame({0, 0, 50, 40});
  // 20 characters need 100 points, so halving the frame width wraps them into more lines.
  EXPECT_GT(view->contentSize().height, before);
}

}  // namespace
}  // namespace wombat::ui

/*
 * Checks how edit keys change a text view's text and selection, how copy, cut and paste use the
 * clipboard, and where the character boundaries of a UTF-8 string lie. Each test builds a view
 * with a known text and selection, sends keys through `apply`, then reads the view back. Positions
 * are byte offsets and a selection is a start with a length, so a caret is a selection of length
 * 0. Paste takes two steps: `apply` asks the clipboard, and the text changes when the test runs
 * the stored callback.
 */
#include "wombat/platform/desktop/text_editing.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat::desktop {
namespace {

// Stands in for an asynchronous clipboard: a request just parks its callback in `pending`, so the
// test picks the moment of the answer, even after the view is gone. A second request replaces the
// first callback. `held` is optional so that "nothing was copied" differs from "an empty text was
// copied".
class FakeClipboard : public ClipboardAccess {
 public:
  void setText(const std::string& text) override { held = text; }
  void requestText(std::function<void(std::optional<std::string>)> done) override { pending = std::move(done); }
  std::optional<std::string> held;
  std::function<void(std::optional<std::string>)> pending;
};

class TextEditingTest : public ::testing::Test {
 protected:
  std::shared_ptr<ui::TextView> viewWith(const std::string& text, std::optional<ui::TextRange> selection) {
    auto view = std::make_shared<ui::TextView>(ui::Rect{0, 0, 200, 40});
    view->setText(text);
    view->setSelectedRange(selection);
    return view;
  }
  // Declared first, so it is set up before `editing` and `clipboard` and outlives them.
  ui::uitest::UiFixture ui;
  TextEditing editing;
  FakeClipboard clipboard;
};

// "ü" is two bytes and "€" three: the caret moves over whole characters.
TEST_F(TextEditingTest, KeysEditAndMoveByWholeCharacters) {
  struct Case {
    const char* text;
    ui::TextRange selection;
    EditKey key;
    bool shift;
    const char* after;
    ui::TextRange selectionAfter;
  };
  // In "aü€" the characters start at bytes 0, 1 and 3 and the text ends at 6; in "ab\ncd" the
  // second line starts at 3. Up and down keep the column: 4 is column 1 of the second line, so up
  // gives 1. Down on the last line goes to the end of the text, 5.
  const Case cases[] = {
      {"aü€", {6, 0}, EditKey::backspace, false, "aü", {3, 0}},
      {"aü€", {1, 0}, EditKey::delete_, false, "a€", {1, 0}},
      {"aü€", {1, 5}, EditKey::delete_, false, "a", {1, 0}},
      {"aü€", {6, 0}, EditKey::left, false, "aü€", {3, 0}},
      {"aü€", {1, 0}, EditKey::right, false, "aü€", {3, 0}},
      {"aü€", {1, 2}, EditKey::left, false, "aü€", {1, 0}},   // a selection collapses to its start
      {"aü€", {1, 2}, EditKey::right, false, "aü€", {3, 0}},  // or its end
      {"aü€", {1, 0}, EditKey::right, true, "aü€", {1, 2}},   // Shift selects
      {"ab\ncd", {4, 0}, EditKey::home, false, "ab\ncd", {3, 0}},
      {"ab\ncd", {1, 0}, EditKey::end, false, "ab\ncd", {2, 0}},
      {"ab\ncd", {1, 0}, EditKey::end, true, "ab\ncd", {1, 1}},
      {"ab\ncd", {4, 0}, EditKey::up, false, "ab\ncd", {1, 0}},
      {"ab\ncd", {1, 0}, EditKey::down, false, "ab\ncd", {4, 0}},
      {"ab\ncd", {4, 0}, EditKey::down, false, "ab\ncd", {5, 0}},
      {"ab\ncd", {2, 0}, EditKey::selectAll, false, "ab\ncd", {0, 5}},
      {"ab", {1, 0}, EditKey::newline, false, "a\nb", {2, 0}},
  };
  // One `editing` serves the whole table while each view is new, so nothing remembered from one
  // case may affect the next.
  for (const auto& c : cases) {
    auto view = viewWith(c.text, c.selection);
    editing.apply(*view, c.key, c.shift, &clipboard);
    EXPECT_EQ(view->text(), c.after) << c.text << " key " << static_cast<int>(c.key);
    EXPECT_EQ(view->selectedRange(), std::optional<ui::TextRange>(c.selectionAfter))
        << c.text << " key " << static_cast<int>(c.key);
  }
}

TEST_F(TextEditingTest, ShiftSelectionGrowsAndShrinksFromItsAnchor) {
  auto view = viewWith("abcd", ui::TextRange{2, 0});
  editing.apply(*view, EditKey::right, true, &clipboard);
  editing.apply(*view, EditKey::right, true, &clipboard);
  EXPECT_EQ(view->selectedRange(), std::optional<ui::TextRange>(ui::TextRange{2, 2}));
  // The caret is at 4 and the anchor at 2. Three steps left bring the caret to 1, so the range
  // flips to the other side of the anchor: start 1, length 1.
  editing.apply(*view, EditKey::left, true, &clipboard);
  editing.apply(*view, EditKey::left, true, &clipboard);
  editing.apply(*view, EditKey::left, true, &clipboard);
  EXPECT_EQ(view->selectedRange(), std::optional<ui::TextRange>(ui::TextRange{1, 1})) << "past the anchor";
}

TEST_F(TextEditingTest, CopyCutAndPasteGoThroughTheClipboard) {
  auto view = viewWith("hello world", ui::TextRange{6, 5});
  EXPECT_TRUE(editing.apply(*view, EditKey::copy, false, &clipboard));
  EXPECT_EQ(clipboard.held, "world");
  EXPECT_EQ(view->text(), "hello world");
  EXPECT_TRUE(editing.apply(*view, EditKey::cut, false, &clipboard));
  EXPECT_EQ(view->text(), "hello ");
  // Emptied first, or the "world" left by the cut would hide whether the next copy wrote anything.
  clipboard.held.reset();
  EXPECT_FALSE(editing.apply(*view, EditKey::copy, false, &clipboard)) << "nothing selected: nothing copied";
  EXPECT_FALSE(clipboard.held);

  // True means the key was taken, not that the text is in: that waits for the callback below.
  EXPECT_TRUE(editing.apply(*view, EditKey::paste, false, &clipboard));
  ASSERT_TRUE(clipboard.pending);
  clipboard.pending(std::string("Grüße"));
  EXPECT_EQ(view->text(), "hello Grüße");

  // A clipboard that answers after the view went changes nothing (and does not crash).
  editing.apply(*view, EditKey::paste, false, &clipboard);
  auto late = std::move(clipboard.pending);
  view.reset();
  late(std::string("late"));
}

TEST_F(TextEditingTest, AReadOnlyTextMovesAndCopiesButDoesNotChange) {
  // Everything is selected, so a backspace that ignored the read-only state would show as a lost
  // text.
  auto view = viewWith("fixed", ui::TextRange{0, 5});
  view->setEditable(false);
  EXPECT_FALSE(editing.apply(*view, EditKey::backspace, false, &clipboard));
  EXPECT_FALSE(editing.apply(*view, EditKey::paste, false, &clipboard));
  EXPECT_FALSE(editing.type(*view, "x"));
  EXPECT_TRUE(editing.apply(*view, EditKey::copy, false, &clipboard));
  EXPECT_EQ(view->text(), "fixed");
  EXPECT_EQ(clipboard.held, "fixed");
}

TEST_F(TextEditingTest, BoundariesStepOverWholeUtf8Sequences) {
  const std::string text = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // a ü € 😀
  // The characters are 1, 2, 3 and 4 bytes long, one of each UTF-8 length; each neighbouring pair
  // of stops is checked in both directions.
  const std::size_t stops[] = {0, 1, 3, 6, 10};
  for (std::size_t i = 1; i < std::size(stops); ++i) {
    EXPECT_EQ(nextBoundary(text, stops[i - 1]), stops[i]);
    EXPECT_EQ(previousBoundary(text, stops[i]), stops[i - 1]);
  }
  EXPECT_EQ(nextBoundary(text, text.size()), text.size());
  EXPECT_EQ(previousBoundary(text, 0), 0u);
  // The literal is split because a hex escape takes every hex digit after it: "\xFFb" would be
  // read as one escape, not as a byte and a "b".
  EXPECT_EQ(nextBoundary("\xFF"
                         "b",
                         0),
            1u)
      << "a stray byte is one step";
}

}  // namespace
}  // namespace wombat::desktop

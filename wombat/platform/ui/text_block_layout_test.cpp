#include "wombat/platform/ui/text_block_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "wombat/platform/ui/fixed_text_metrics.h"
#include "wombat/platform/ui/text_view.h"

namespace wombat::ui {
namespace {

// 7.5-point characters on 18-point lines: 20 characters to a 150-point line.
class TextBlockLayoutTest : public ::testing::Test {
 protected:
  TextBlockLayoutTest() {
    metrics->setLineHeight(15, 18);
    geometry.metrics = metrics;
    geometry.font = Font::systemFont(15);
    geometry.width = 150;
  }

  // The height the metrics give the whole text in one piece.
  double wholeHeight(const std::string& text) const {
    TextContainer container;
    container.width = geometry.width;
    double height = 0;
    for (const auto& line : metrics->lineFragments(text, geometry.font, container)) height = line.rect.maxY();
    return height;
  }

  TextBlockLayout fresh(const std::string& text) const {
    TextBlockLayout layout;
    layout.setGeometry(geometry);
    layout.reset(text);
    return layout;
  }

  std::shared_ptr<FixedTextMetrics> metrics = std::make_shared<FixedTextMetrics>(0.5, 1.2);
  TextBlockLayout::Geometry geometry;
};

// Lines of a few words each, `count` of them.
std::string shortLines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "line " + std::to_string(i) + (i % 3 ? " is short\n" : "\n");
  return text;
}

TEST_F(TextBlockLayoutTest, BlocksOfWholeLinesMeasureAsTheWholeText) {
  const std::string cases[] = {
      "",
      "one line",
      "a\nb\n\nc",
      "ends with a newline\n",
      "\n\n\n",
      std::string(2047, 'x') + "\n" + std::string(5, 'y'),  // a block ends exactly after the newline
      shortLines(2000),
      shortLines(2000) + "\n",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    auto layout = fresh(text);
    EXPECT_DOUBLE_EQ(layout.contentHeight(text, text.size()), wholeHeight(text));
    EXPECT_DOUBLE_EQ(layout.heightUpTo(text, 1e12), wholeHeight(text));
  }
}

TEST_F(TextBlockLayoutTest, EditsGiveTheLayoutOfTheEditedTextAndLayOutOnlyTheirBlocks) {
  // Typing, deleting across block ends and newlines, pasting and cutting, each checked against
  // the whole text measured in one piece (lines are short, so no block is cut inside a line).
  std::string text = shortLines(600);
  auto layout = fresh(text);
  layout.contentHeight(text, text.size());
  std::mt19937 random(7);
  const std::string pieces[] = {"", "x", "\n", "two words", "\n\n", shortLines(150)};
  for (int step = 0; step < 300; ++step) {
    const std::size_t location = random() % (text.size() + 1);
    const std::size_t span = random() % 5 == 0 ? random() % 3000 : random() % 3;
    const std::size_t removed = std::min(span, text.size() - location);
    const std::string& inserted = pieces[random() % std::size(pieces)];
    text.replace(location, removed, inserted);
    const std::size_t before = layout.bytesLaidOut();
    layout.edited(text, location, removed, inserted.size());
    ASSERT_DOUBLE_EQ(layout.contentHeight(text, text.size()), wholeHeight(text)) << "step " << step;
    // The blocks around the edit, and nothing else, are laid out again.
    ASSERT_LE(layout.bytesLaidOut() - before, inserted.size() + 3 * TextBlockLayout::kMaxBytes) << "step " << step;
  }
}

TEST_F(TextBlockLayoutTest, ALongLineIsCutIntoBlocksAfterABlank) {
  std::string line;
  while (line.size() < 30 * 1024) line += "word ";
  auto layout = fresh(line);
  EXPECT_GE(layout.blockCount(), 15u);
  std::size_t start = 0;
  for (const auto& block : layout.blocksIn(line, 0, 1e12)) {
    EXPECT_EQ(block.start, start);
    EXPECT_LE(block.length, TextBlockLayout::kMaxBytes);
    if (block.start + block.length < line.size()) {
      EXPECT_EQ(line[block.start + block.length - 1], ' ');
    }
    start += block.length;
  }
  EXPECT_EQ(start, line.size());
  // An unbroken run of two-byte characters is cut between characters.
  std::string cyrillic;
  while (cyrillic.size() < 10 * 1024) cyrillic += "ж";
  layout = fresh(cyrillic);
  for (const auto& block : layout.blocksIn(cyrillic, 0, 1e12)) EXPECT_EQ(block.start % 2, 0u);
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Where each block of `layout` starts.
std::vector<std::size_t> blockStarts(TextBlockLayout& layout, const std::string& text) {
  std::vector<std::size_t> starts;
  for (const auto& block : layout.blocksIn(text, 0, 1e12)) starts.push_back(block.start);
  return starts;
}

TEST_F(TextBlockLayoutTest, ABlockEndsBetweenCharactersAsTheUserSeesThem) {
  const std::string indicator = "\xF0\x9F\x87\xBA";
  const std::string flag = indicator + "\xF0\x9F\x87\xB8";
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // joined by ZWJ
  const std::string thumbsUpDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";
  const std::string acute = "\xCC\x81";
  const std::string hangulJamo = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8";      // L V T: one syllable
  const std::string marks = repeated(acute, 2 * TextBlockLayout::kMaxBytes);  // twice a block's bytes
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> starts;  // of the blocks, from the first ones on
  };
  const Case cases[] = {
      {"a skin tone across the block's end", repeated("x", 2044) + thumbsUpDark + "y", {0, 2044}},
      {"flags after a letter", "x" + repeated(flag, 1000), {0, 1 + 255 * 8, 1 + 511 * 8, 1 + 767 * 8}},
      {"a family joined by zero-width joiners", repeated("x", 2040) + family + "y", {0, 2040}},
      {"Hangul jamo of one syllable", repeated("x", 2045) + hangulJamo, {0, 2045}},
      {"a blank that carries a mark is no place to cut",
       repeated("x", 2000) + " " + acute + repeated("y", 100),
       {0, 2048}},
      {"a letter with more marks than a block holds is a block of its own",
       "a" + ("e" + marks) + "b",
       {0, 1, 2 + marks.size()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = fresh(c.text);
    const auto starts = blockStarts(layout, c.text);
    ASSERT_GE(starts.size(), c.starts.size());
    EXPECT_EQ(std::vector<std::size_t>(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(c.starts.size())),
              c.starts);
  }

  // An indicator typed before a run of flags pairs them anew: the blocks after the edit move to
  // the new places between flags, as a layout of the edited text made afresh has them.
  std::string text = "x" + repeated(flag, 1000);
  auto layout = fresh(text);
  layout.contentHeight(text, text.size());
  text.insert(1, indicator);
  layout.edited(text, 1, 0, indicator.size());
  const auto starts = blockStarts(layout, text);
  for (const std::size_t start : starts) EXPECT_EQ(start == 0 ? 0 : (start - 1) % 8, 0u) << start;
  auto afresh = fresh(text);
  EXPECT_EQ(starts, blockStarts(afresh, text));
}

TEST_F(TextBlockLayoutTest, ALongTextIsMeasuredOnlyWhereItIsAsked) {
  const std::string text = shortLines(100000);  // about 1.3 MB
  auto layout = fresh(text);
  EXPECT_GE(layout.heightUpTo(text, 100), 100);
  EXPECT_LE(layout.bytesLaidOut(), TextBlockLayout::kMaxBytes);

  const double estimated = layout.contentHeight(text, 64 * 1024);
  EXPECT_LE(layout.bytesLaidOut(), 64u * 1024);
  EXPECT_NEAR(estimated, wholeHeight(text), wholeHeight(text) * 0.1) << "the estimate follows the measured part";

  // The caret's block at the end, with a view's height above it, is exact relative to its
  // neighbours: drawing that band measures nothing more.
  const std::size_t before = layout.bytesLaidOut();
  const auto end = layout.blockAt(text, text.size(), 200);
  EXPECT_LE(layout.bytesLaidOut() - before, 2 * TextBlockLayout::kMaxBytes + 200);
  const std::size_t measured = layout.bytesLaidOut();
  const auto band = layout.blocksIn(text, end.y - 150, end.y + end.height);
  ASSERT_FALSE(band.empty());
  EXPECT_EQ(band.back().start, end.start);
  EXPECT_DOUBLE_EQ(band.back().y, end.y);
  EXPECT_EQ(layout.bytesLaidOut() - measured, 0u);
}

TEST_F(TextBlockLayoutTest, ANewGeometryForgetsTheMeasuredHeights) {
  const std::string text = std::string(100, 'x');
  auto layout = fresh(text);
  EXPECT_DOUBLE_EQ(layout.heightUpTo(text, 1e12), 5 * 18);
  geometry.width = 300;
  layout.setGeometry(geometry);
  EXPECT_DOUBLE_EQ(layout.heightUpTo(text, 1e12), 3 * 18);
}

}  // namespace
}  // namespace wombat::ui

#include "wombat/platform/ui/text_block_layout.h"

#include <gtest/gtest.h>

#include <random>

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

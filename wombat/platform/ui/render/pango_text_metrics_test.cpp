/*
 * Tests the Pango text metrics on real glyphs, with ranges where a value depends on the font and
 * exact checks where it follows from the layout rules. The fixture measures with an instance of
 * its own and leaves the process default alone. The install tests do change that global default,
 * and put the earlier one back at their end so that later tests do not see the change.
 */
#include "wombat/platform/ui/render/pango_text_metrics.h"

#include <gtest/gtest.h>

#include <string>

// Fontconfig keeps its font caches for the life of the process; the leak checker of sanitizer
// builds would report them at exit from every test that lays out or draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace wombat::ui {
namespace {

class PangoTextMetricsTest : public ::testing::Test {
 protected:
  PangoTextMetrics metrics;
  Font body = Font::systemFont(15);
};

TEST_F(PangoTextMetricsTest, LineHeightFollowsTheFontSize) {
  const double line = metrics.lineHeight(body);
  // DejaVu Sans: ascent + descent is about 1.16 em.
  EXPECT_NEAR(line, 15 * 1.164, 0.5);
  EXPECT_NEAR(metrics.lineHeight(Font::systemFont(30)), 2 * line, 0.2);
  EXPECT_EQ(metrics.lineHeight(Font::boldSystemFont(15)), line) << "weight does not change the line";
}

TEST_F(PangoTextMetricsTest, OneLineTextIsAsWideAsItsGlyphs) {
  const Rect one = metrics.boundingRect("Hello", body, 1000);
  // Five glyphs at 15 points must average between 0.4 and 0.8 em, so the width lies between 30 and
  // 60.
  EXPECT_GT(one.width, 5 * 15 * 0.4);
  EXPECT_LT(one.width, 5 * 15 * 0.8);
  EXPECT_DOUBLE_EQ(one.height, metrics.lineHeight(body));
  EXPECT_GT(metrics.boundingRect("Hello", Font::boldSystemFont(15), 1000).width, one.width);
  EXPECT_EQ(metrics.boundingRect("", body, 1000), Rect{});
}

TEST_F(PangoTextMetricsTest, LongTextWrapsAtWordsWithinTheWidth) {
  const std::string text = "The quick brown fox jumps over the lazy dog and keeps on running far away";
  TextContainer container;
  container.width = 120;
  auto lines = metrics.lineFragments(text, body, container);
  ASSERT_GT(lines.size(), 3u);
  // `next` and `y` carry the end of one line to the start of the following one, so a gap, an
  // overlap or a space lost at a wrap fails the checks.
  std::size_t next = 0;
  double y = 0;
  for (const auto& line : lines) {
    EXPECT_EQ(line.start, next) << "lines cover the text without gaps";
    EXPECT_LE(line.usedRect.width, 120.0 + 1e-6);
    EXPECT_DOUBLE_EQ(line.rect.width, 120);
    EXPECT_DOUBLE_EQ(line.rect.y, y);
    next = line.start + line.length;
    y = line.rect.y + line.rect.height;
  }
  EXPECT_EQ(next, text.size());
  EXPECT_DOUBLE_EQ(metrics.boundingRect(text, body, 120).height, y);

  // A word longer than the line is broken inside.
  auto broken = metrics.lineFragments(std::string(40, 'W'), body, container);
  EXPECT_GT(broken.size(), 1u);
}

TEST_F(PangoTextMetricsTest, LineCapHeightAndPaddingShapeTheFragments) {
  const std::string text = "one two three four five six seven eight nine ten eleven twelve";
  TextContainer capped;
  capped.width = 100;
  capped.maximumNumberOfLines = 2;
  EXPECT_EQ(metrics.lineFragments(text, body, capped).size(), 2u);

  TextContainer low;
  low.width = 100;
  // Half a point more than three lines: the fourth would end at four line heights, past the limit,
  // and is left out whole rather than cut.
  low.height = metrics.lineHeight(body) * 3 + 0.5;
  EXPECT_EQ(metrics.lineFragments(text, body, low).size(), 3u);

  TextContainer padded;
  padded.width = 100;
  padded.lineFragmentPadding = 5;
  auto lines = metrics.lineFragments(text, body, padded);
  ASSERT_FALSE(lines.empty());
  EXPECT_DOUBLE_EQ(lines[0].usedRect.x, 5);
  // Padding comes off both sides: 100 - 2 × 5 leaves 90 for the glyphs.
  for (const auto& line : lines) EXPECT_LE(line.usedRect.width, 90.0 + 1e-6);

  TextContainer newlines;
  // The empty paragraph between the two adjacent newlines counts as a line of its own: a, b,
  // nothing, c.
  EXPECT_EQ(metrics.lineFragments("a\nb\n\nc", body, newlines).size(), 4u);
}

TEST_F(PangoTextMetricsTest, DamagedUtf8AndEmojiAreMeasuredWithoutHarm) {
  // The bytes 0xff and 0xfe and a two-byte sequence cut short are not valid UTF-8; the text must
  // still measure wider than nothing.
  EXPECT_GT(metrics.boundingRect("bad \xff\xfe bytes \xc3", body, 200).width, 0);
  EXPECT_GT(metrics.boundingRect("Привет 👋", body, 200).width, 0);
}

TEST(PangoTextMetricsInstallTest, BecomesTheProcessDefault) {
  auto previous = TextMetrics::current();
  auto installed = installPangoTextMetrics();
  EXPECT_EQ(TextMetrics::current(), installed);
  EXPECT_EQ(installPangoTextMetrics(), installed);
  TextMetrics::setDefault(previous);
}

TEST(PangoTextMetricsInstallTest, IsTheDefaultWhenNothingElseIsInstalled) {
  // Labels and text views measure with the engine that draws them unless a test says otherwise.
  auto previous = TextMetrics::setDefault(nullptr);
  // With the default cleared, `current` has to come up with the Pango metrics by itself; no
  // install call is made here.
  EXPECT_NE(dynamic_cast<const PangoTextMetrics*>(TextMetrics::current().get()), nullptr);
  TextMetrics::setDefault(previous);
}

}  // namespace
}  // namespace wombat::ui

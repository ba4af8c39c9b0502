#include "wombat/platform/text/grapheme_clusters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wombat::text {
namespace {

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kFlagUs = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";  // two regional indicators
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // three people joined by ZWJ
const std::string kThumbsUpDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";            // with a skin-tone modifier
const std::string kAcute = "\xCC\x81";                                           // a combining acute accent
const std::string kHangulJamo = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8";          // L V T jamo of one syllable
const std::string kHangulLvAndT = "\xEA\xB0\x80\xE1\x86\xA8";                    // a precomposed LV and a T

TEST(GraphemeClusters, EveryByteFindsTheCharacterItBelongsTo) {
  struct Case {
    const char* name;
    std::vector<std::string> clusters;
  };
  const Case cases[] = {
      {"ASCII and a CR LF", {"a", "b", "\r\n", "c", "\n", "\r"}},
      {"flags after a letter", {"x", kFlagUs, kFlagUs, kFlagUs}},
      {"a lone half flag at the end", {kFlagUs, "\xF0\x9F\x87\xBA"}},
      {"a family joined by zero-width joiners", {"a", kFamily, kFamily, "b"}},
      {"skin tones", {kThumbsUpDark, "x", kThumbsUpDark}},
      {"a letter with many combining marks", {"a", "e" + repeated(kAcute, 300), "b"}},
      {"a mark at the start stands alone", {kAcute, "a"}},
      {"Hangul syllables", {kHangulJamo, kHangulLvAndT, "\xEA\xB0\x80", "a"}},
      {"a blank takes a mark", {"a", " " + kAcute, "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::vector<std::size_t> starts;
    for (const auto& cluster : c.clusters) {
      starts.push_back(text.size());
      text += cluster;
    }
    starts.push_back(text.size());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      for (std::size_t position = starts[i]; position < starts[i + 1]; ++position) {
        ASSERT_EQ(graphemeClusterStart(text, position), starts[i]) << "byte " << position;
        ASSERT_EQ(graphemeClusterEnd(text, position), starts[i + 1]) << "byte " << position;
      }
    }
    EXPECT_EQ(graphemeClusterStart(text, text.size()), text.size());
    EXPECT_EQ(graphemeClusterEnd(text, text.size() + 3), text.size());
  }
}

TEST(GraphemeClusters, AStartIsFoundFromTheTextBeforeItAndOneCodePointAfter) {
  // A place in a long run of flags: only the count of the indicators before it says whether a
  // flag starts there, and whatever follows the next code point changes nothing.
  const std::string text = "x" + repeated(kFlagUs, 6000) + "\xF0\x9F\x87\xBA";
  const std::size_t oddPlace = 1 + 6000 * 8 - 4;  // inside the last whole flag
  EXPECT_EQ(graphemeClusterStart(text, oddPlace), oddPlace - 4);
  EXPECT_EQ(graphemeClusterStart(std::string_view(text).substr(0, oddPlace + 4), oddPlace), oddPlace - 4);
  EXPECT_EQ(graphemeClusterStart(text, oddPlace + 4), oddPlace + 4);
  EXPECT_EQ(graphemeClusterEnd(text, oddPlace), oddPlace + 4);

  // A megabyte of marks on one letter is one character, whichever of its bytes is asked about.
  const std::string marked = "ab" + repeated(kAcute, 512 * 1024) + "c";
  for (std::size_t position : {std::size_t{1}, std::size_t{2}, std::size_t{4097}, marked.size() - 2}) {
    EXPECT_EQ(graphemeClusterStart(marked, position), 1u) << position;
    EXPECT_EQ(graphemeClusterEnd(marked, position), marked.size() - 1) << position;
  }
}

}  // namespace
}  // namespace wombat::text

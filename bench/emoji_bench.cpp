// Emoji text conversion speed on a 1 MB chat-like corpus, beside a plain memchr scan for ':' of the same
// corpus, and the time to build the lookup tables. Prints the three speeds, the two ratios and the build
// time after the usual benchmark table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "wombat/emoji/emoji.h"
#include "wombat/emoji/emoji_glyph_index.h"
#include "wombat/emoji/emoji_shortcode_index.h"
#include "wombat/emoji/emoji_text_conversion.h"

namespace {

using wombat::Emoji;

// Chat messages: plain sentences, times and addresses with colons, short codes (known and unknown),
// and emoji: plain, with skin tones, joiner sequences, flags and keycaps.
std::string makeCorpus(std::size_t size) {
  // The fixed seed, with a plain remainder instead of a library distribution, gives the same
  // corpus on each run and platform, so speeds from different runs can be compared.
  std::mt19937 rng(20261216);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::vector<std::string> words = {
      "hello", "thanks", "the",     "order",    "is",    "on",      "its",   "way",      "could", "you",
      "check", "my",     "account", "please",   "when",  "will",    "it",    "arrive",   "great", "support",
      "I",     "have",   "a",       "question", "about", "billing", "today", "tomorrow", "sure",  "ok"};
  // These put colons where no emoji is meant. "at 09:15:42" even has text between two colons, as a
  // short code does, and "a::b" has nothing between them.
  const std::vector<std::string> colonBits = {
      "10:30", "at 09:15:42", "Note: ", "re: ", "https://example.com:8443/help", "ticket:4521", "a::b"};
  const std::vector<std::string> shortcodes = {
      ":smile:",    ":+1:",  ":thumbsup_tone3:",      ":flag_us:", ":heart:", ":joy:",
      ":notaname:", ":100:", ":woman_running_tone2:", ":tada:"};
  // One entry can span many code points: the family of four is seven of them, 25 bytes in UTF-8.
  const std::vector<std::string> glyphs = {"\U0001F604",
                                           "\U0001F44D\U0001F3FD",
                                           "\u2764\uFE0F",
                                           "\U0001F602",
                                           "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
                                           "\U0001F3C3\U0001F3FB\u200D\u2640\uFE0F",
                                           "\U0001F1FA\U0001F1F8",
                                           "\U0001F1E9\U0001F1EA",
                                           "1\uFE0F\u20E3",
                                           "\U0001F389"};

  std::string corpus;
  while (corpus.size() < size) {
    std::size_t words_in_message = 3 + pick(14);
    for (std::size_t w = 0; w < words_in_message; ++w) {
      if (w) corpus += ' ';
      // Of 100 equally likely values, 0-5 give a colon text, 6-10 a short code, 11-15 an emoji and
      // the other 84 a plain word.
      std::size_t kind = pick(100);
      if (kind < 6) {
        corpus += colonBits[pick(colonBits.size())];
      } else if (kind < 11) {
        corpus += shortcodes[pick(shortcodes.size())];
      } else if (kind < 16) {
        corpus += glyphs[pick(glyphs.size())];
      } else {
        corpus += words[pick(words.size())];
      }
    }
    corpus += pick(3) == 0 ? "!\n" : ".\n";
  }
  // The loop stops after a whole message, at or past `size`. Cutting to the exact length can end
  // the text inside a word, a short code or a multi-byte character.
  corpus.resize(size);
  return corpus;
}

const std::string& corpus() {
  // Built on the first call and shared, so the scan and both conversions read the same 1,048,576
  // bytes. The benchmarks call this before their timed loops, which keeps the building out of the
  // figures.
  static const std::string text = makeCorpus(1 << 20);
  return text;
}

void BM_ByteScan(benchmark::State& state) {
  const std::string& text = corpus();
  for (auto _ : state) {
    std::size_t colons = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, ':', end - p))) != nullptr) {
      ++colons;
      // Steps past the colon just found, or memchr would return it again without end. After a
      // colon in the last byte the remaining length is 0 and memchr returns null.
      ++p;
    }
    benchmark::DoNotOptimize(colons);
  }
  // This total is what makes the library report `bytes_per_second`. Without it the reporter stores
  // no speed and `main` leaves out the comparison.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ShortcodesToGlyphs(benchmark::State& state) {
  const std::string& text = corpus();
  for (auto _ : state) benchmark::DoNotOptimize(wombat::emojiUnescapedString(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_GlyphsToShortcodes(benchmark::State& state) {
  const std::string& text = corpus();
  for (auto _ : state) benchmark::DoNotOptimize(wombat::emojiEscapedString(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_BuildTables(benchmark::State& state) {
  for (auto _ : state) {
    wombat::EmojiShortcodeIndex names;
    wombat::EmojiGlyphIndex glyphs;
    // Using both sizes keeps the compiler from dropping the construction. Each round also times
    // the destruction of the two indexes.
    benchmark::DoNotOptimize(names.size() + glyphs.glyphCount());
  }
}

// `main` looks results up by these registered names, so a renamed benchmark, or one given
// arguments, needs its key changed there too.
BENCHMARK(BM_ByteScan);
BENCHMARK(BM_ShortcodesToGlyphs);
BENCHMARK(BM_GlyphsToShortcodes);
BENCHMARK(BM_BuildTables)->Unit(benchmark::kMillisecond);

// Shows the usual table and keeps each benchmark's speed and time for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Leaves out failed runs and aggregates such as the mean. With repetitions, the last one
      // overwrites the earlier ones.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      std::string name = run.benchmark_name();
      auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) megabytesPerSecond[name] = rate->second.value / 1e6;
      // The accumulated time is in seconds over all iterations, whatever unit the table shows: 0.6
      // s over 200 iterations is stored as 0.003 and printed as 3.000 ms.
      secondsPerIteration[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
  }

  std::map<std::string, double> megabytesPerSecond;
  std::map<std::string, double> secondsPerIteration;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& speed = reporter.megabytesPerSecond;
  // A benchmark filter can leave some of these out. Checking first matters because `[]` would
  // insert a speed of 0 and the ratios would divide by it.
  if (speed.count("BM_ByteScan") && speed.count("BM_ShortcodesToGlyphs") && speed.count("BM_GlyphsToShortcodes")) {
    double scan = speed["BM_ByteScan"];
    double unescape = speed["BM_ShortcodesToGlyphs"];
    double escape = speed["BM_GlyphsToShortcodes"];
    std::printf("\nemoji conversion on a %zu-byte chat corpus:\n", corpus().size());
    std::printf("  byte scan (memchr ':')   %9.1f MB/s\n", scan);
    // A scan at 5000 MB/s and a conversion at 1000 MB/s give 0.200. The targets are only printed:
    // a missed one does not change the exit code.
    std::printf("  short codes -> glyphs    %9.1f MB/s   ratio to scan %.3f (target >= 0.200)\n", unescape,
                unescape / scan);
    std::printf("  glyphs -> short codes    %9.1f MB/s   ratio to scan %.3f (target >= 0.100)\n", escape,
                escape / scan);
  }
  if (reporter.secondsPerIteration.count("BM_BuildTables")) {
    std::printf("  building both tables     %9.3f ms (target < 5 ms)\n",
                reporter.secondsPerIteration["BM_BuildTables"] * 1e3);
  }
  return 0;
}

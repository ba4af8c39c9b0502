// Decoding a page of 10,000 messages (about 4 MB, shaped like the service's message-list reply),
// beside simdjson's own DOM parse of the same bytes.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <random>
#include <string>

#include "bench/kept_heap_main.h"
#include "wombat/model/message.h"
#include "wombat/model/wb_response.h"
#include "wombat/platform/json/json_writer.h"

namespace {

using wombat::JsonValue;

// Builds the reply text with `count` messages. The generator has a fixed seed and is used through
// plain remainders, not library distributions, whose results differ between standard libraries, so
// each run decodes the same bytes. A count of 0 gives an empty "data" array.
std::string makePage(std::size_t count) {
  std::mt19937 rng(7);
  const std::string words[] = {"hello",
                               "order",
                               "delivery",
                               "payment",
                               "спасибо",
                               "tracking",
                               "refund",
                               "😀",
                               "please",
                               "number",
                               "support",
                               "today",
                               "https://shop.example.com/o/123"};
  std::string page = R"({"meta":{"status":200,"next_after":1700000000,"next_before_position":[1699990000.5]},"data":[)";
  for (std::size_t i = 0; i < count; ++i) {
    std::string body;
    // 4 to 19 words: a remainder of 0 gives 4, one of 15 gives 19.
    const std::size_t n = 4 + rng() % 16;
    for (std::size_t w = 0; w < n; ++w) body += words[rng() % std::size(words)] + " ";
    const bool admin = i % 2 == 0;
    JsonValue from = JsonValue::object({{"id", JsonValue::string(admin ? "17" : "u-5")},
                                        {"type", JsonValue::string(admin ? "admin" : "user")},
                                        {"name", admin ? JsonValue::string("Анна Петрова") : JsonValue()},
                                        {"avatar", JsonValue::string("https://cdn.example.com/a/17.png")}});
    // Set for every fifth message, so 2,000 of the 10,000 carry a file and the rest pass nullopt.
    std::optional<JsonValue> attachments;
    if (i % 5 == 0) {
      attachments = JsonValue::array({JsonValue::object({{"id", JsonValue::int_(static_cast<std::int64_t>(9000 + i))},
                                                         {"created", JsonValue::int_(1700000001)},
                                                         {"type", JsonValue::string("file")},
                                                         {"filename", JsonValue::string("invoice.pdf")},
                                                         {"mime_type", JsonValue::string("application/pdf")},
                                                         {"url", JsonValue::string("https://files.example.com/f/981")},
                                                         {"size", JsonValue::int_(20480)}})});
    }
    // The arguments are positional, and even rows are the admin's. Row 1, for example, is a
    // user's: id "100001", second argument 1700000001, "reply_user", "u2a", and false for `i % 3
    // == 0`.
    wombat::Message m(
        std::to_string(100000 + i), admin ? 0 : 1700000000 + static_cast<std::int64_t>(i), body,
        admin ? "reply_admin" : "reply_user", 1700000000 + static_cast<std::int64_t>(i), admin ? "a2u" : "u2a",
        i % 3 == 0, admin ? "web" : "sdk_ios", "text", from, std::string("9001"), std::nullopt,
        JsonValue::object({{"browser", JsonValue::string("Safari")}, {"page", JsonValue::string("/pricing")}}),
        attachments, std::nullopt, std::nullopt, std::nullopt);
    // The array is joined by hand, so the comma goes before each message but the first; a trailing
    // one would make the page invalid JSON.
    if (i) page += ',';
    wombat::appendJson(page, m.encode());
  }
  page += "]}";
  return page;
}

// Built on the first call and shared from then on. Each benchmark calls it before its loop, which
// keeps the building out of the timing whichever benchmark a filter leaves to run first.
const std::string& page() {
  static const std::string text = makePage(10000);
  return text;
}

// simdjson may read past the end of its input, hence the padded copy, made once before the loop.
// The parser is reused too, so its buffers are allocated on the first pass and kept.
void BM_SimdjsonDomParse(benchmark::State& state) {
  const std::string& text = page();
  simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    auto error = parser.parse(padded).get(root);
    benchmark::DoNotOptimize(error);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The value dies at the end of each iteration, so freeing the tree is part of this figure.
void BM_JsonValueParse(benchmark::State& state) {
  const std::string& text = page();
  for (auto _ : state) {
    auto value = JsonValue::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

using MessagePage = wombat::WBResponse<std::vector<std::shared_ptr<wombat::Message>>>;

// The decode alone: the page a repository would keep is dropped outside the timed part.
void BM_DecodeMessagePage(benchmark::State& state) {
  const std::string& text = page();
  std::size_t messages = 0;
  for (auto _ : state) {
    auto response = MessagePage::decode(std::string_view(text));
    if (!response.ok()) {
      state.SkipWithError(response.error().describe().c_str());
      return;
    }
    // Read before the move below, which takes the page's contents away.
    messages = response->data.size();
    // The move hands the page to a local that dies at the closing brace, while the clock is
    // stopped. Left in `response`, it would be freed at the end of the loop body, after timing
    // resumes.
    state.PauseTiming();
    { auto dropped = std::move(response); }
    state.ResumeTiming();
  }
  state.counters["messages"] = static_cast<double>(messages);
  state.counters["page_MB"] = static_cast<double>(text.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Decode and drop: what a caller that decodes a page and throws it away pays.
void BM_DecodeAndDropMessagePage(benchmark::State& state) {
  const std::string& text = page();
  for (auto _ : state) {
    auto response = MessagePage::decode(std::string_view(text));
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonValueParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMessagePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndDropMessagePage)->Unit(benchmark::kMillisecond);

}  // namespace

// The heap settings are made before any benchmark runs, and so before the page is built, since
// `page()` waits for its first call.
int main(int argc, char** argv) { return wombat::benchsupport::runBenchmarksKeepingHeap(argc, argv); }

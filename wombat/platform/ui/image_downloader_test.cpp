/*
 * Runs an ImageDownloader against a local HTTP service whose routes hand out small generated PNGs,
 * some with faults that stall or cut the answer. Answers come back through the main queue, which
 * runs only while a test pumps it, so whatever is true straight after `load` was done inside the
 * call, and later results need `runUntil`. Setters append to a target's list and completions to
 * the fixture's, so tests check both what was shown and how often. Red values tell the served
 * pictures apart.
 */
#include "wombat/platform/ui/image_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/image_codec.h"
#include "wombat/platform/ui/image_processing.h"

namespace wombat::ui {
namespace {

using namespace std::chrono_literals;
using local_service::Fault;
using local_service::LocalService;
using local_service::RecordedRequest;
using local_service::Response;

// What an image view would show: every picture set on it, in order.
struct Target {
  // The placeholder counts as an entry too: a load that misses the cache ends with two entries, a
  // cached or failed one with a single entry.
  std::vector<Image> shown;
};

// Pixels are four bytes, RGBA, hence the step of 4. Alpha must be 255 here so that a later alpha
// of 0 can only come from processing.
std::string opaquePng(int side, std::uint8_t red) {
  Bitmap bitmap(side, side);
  for (std::size_t i = 0; i < bitmap.rgba.size(); i += 4) {
    bitmap.rgba[i] = red;
    bitmap.rgba[i + 3] = 255;
  }
  return *encodePng(bitmap);
}

// The content type says PNG whatever the bytes are, so a body that is no picture fails at decoding
// and not because of its declared type.
Response picture(std::string bytes) {
  Response response;
  response.body = std::move(bytes);
  response.contentType = "image/png";
  return response;
}

class ImageDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.start();
    service.setRoute("GET", "images/red.png", [](const RecordedRequest&) { return picture(opaquePng(8, 200)); });
    service.setRoute("GET", "images/dark.png", [](const RecordedRequest&) { return picture(opaquePng(8, 20)); });
    service.setRoute("GET", "images/slow.png", [](const RecordedRequest&) { return picture(opaquePng(8, 90)); });
    // The request reaches the service but gets no answer, so its load stays pending until
    // something cancels it.
    service.setFault("GET", "images/slow.png", Fault::silent());
    service.setRoute("GET", "images/text.png", [](const RecordedRequest&) { return picture("not a picture"); });
    service.setRoute("GET", "images/missing.png", [](const RecordedRequest&) { return Response::json(404, "{}"); });
    service.setRoute("GET", "images/cut.png", [](const RecordedRequest&) { return picture(opaquePng(64, 1)); });
    // The route's own picture is valid; the fault is what makes this load fail, in the transfer
    // and not in the status.
    service.setFault("GET", "images/cut.png", Fault::truncated());
  }

  std::string url(const std::string& name) const { return service.baseUrl() + "images/" + name; }

  // Loads into `target` and records the completion's picture.
  void load(const std::shared_ptr<Target>& target, const std::optional<std::string>& address,
            ImageOptions options = {}) {
    // The setter captures a plain pointer because a shared_ptr would keep the target alive as long
    // as the setter is held. The pointer stays valid when used, since nothing is set once the
    // owner is gone.
    downloader.load(
        target, address, placeholder, options, [t = target.get()](const Image& image) { t->shown.push_back(image); },
        [this](const std::optional<Image>& image) { completions.push_back(image); });
  }

  // Pumps the main queue until `done` holds, giving up after 10 seconds; callers assert the result
  // so that a timeout fails the test.
  bool runUntil(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }

  // Declaration order matters: members are destroyed in reverse, so the downloader goes before the
  // client it refers to, and the main queue outlives them all.
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  LocalService service;
  http::HttpClient client;
  ImageDownloader downloader{client};
  const Image placeholder = filledImage({8, 8}, Color::blue());
  std::vector<std::optional<Image>> completions;
};

TEST_F(ImageDownloaderTest, ShowsThePlaceholderAtOnceThenTheProcessedPictureAndCachesIt) {
  auto target = std::make_shared<Target>();
  load(target, url("red.png"), ImageOptions{4, 1, std::nullopt});
  ASSERT_EQ(target->shown.size(), 1u);
  EXPECT_EQ(target->shown[0], placeholder);
  ASSERT_TRUE(runUntil([&] { return target->shown.size() == 2; }));
  const Image& picture = target->shown[1];
  EXPECT_EQ(picture.size, (Size{8, 8}));
  EXPECT_EQ(picture.bitmap->pixel(4, 4)[0], 200);
  // On an 8 by 8 picture, radius 4 puts the corner's centre at (4, 4). The sample of pixel (0, 0)
  // nearest to it, (0.875, 0.875), is about 4.42 away, so the pixel is fully outside and its alpha
  // is 0.
  EXPECT_EQ(picture.bitmap->pixel(0, 0)[3], 0) << "corners rounded";
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].has_value());
  EXPECT_EQ(downloader.pendingCount(), 0u);

  // The same URL and processing comes from memory at once, without a request or placeholder.
  const auto requests = service.requestCount();
  auto other = std::make_shared<Target>();
  load(other, url("red.png"), ImageOptions{4, 1, std::nullopt});
  // The queue is not pumped between the load and this check, so the cached picture must have been
  // set inside the call.
  ASSERT_EQ(other->shown.size(), 1u);
  EXPECT_EQ(other->shown[0], picture);
  EXPECT_EQ(service.requestCount(), requests);

  // Other processing is another entry.
  auto square = std::make_shared<Target>();
  load(square, url("red.png"));
  // Waiting for two entries also proves a cache miss: a hit would have skipped the placeholder and
  // left one.
  ASSERT_TRUE(runUntil([&] { return square->shown.size() == 2; }));
  EXPECT_EQ(square->shown[1].bitmap->pixel(0, 0)[3], 255);
  EXPECT_EQ(downloader.cachedCount(), 2u);
}

TEST_F(ImageDownloaderTest, TheLatestRequestForATargetWins) {
  auto target = std::make_shared<Target>();
  load(target, url("slow.png"));
  // Makes sure the first request is really in flight before it is replaced; otherwise the test
  // might cancel something that was never sent.
  ASSERT_TRUE(runUntil([&] { return service.requests("GET", "images/slow.png").size() == 1; }));
  load(target, url("dark.png"));
  // Both loads report to the same list, so one completion followed by the dark picture means the
  // replaced load reported nothing before it.
  ASSERT_TRUE(runUntil([&] { return completions.size() == 1; }));
  ASSERT_EQ(target->shown.size(), 3u);  // placeholder, placeholder, dark
  EXPECT_EQ(target->shown[2].bitmap->pixel(1, 1)[0], 20);
  EXPECT_EQ(downloader.pendingCount(), 0u) << "the silent request was cancelled";

  // A load for a refused URL also ends the load before it.
  load(target, url("slow.png"));
  load(target, "ftp://127.0.0.1/x.png");
  // The slow route never answers, so only cancellation can have emptied the pending loads, and it
  // happened within the refused `load`.
  EXPECT_EQ(downloader.pendingCount(), 0u);
}

TEST_F(ImageDownloaderTest, AnImageViewShowsThePlaceholderThenItsLatestPicture) {
  auto view = std::make_shared<ImageView>(Rect{0, 0, 8, 8});
  downloader.setImage(view, url("slow.png"), placeholder);
  EXPECT_EQ(view->image(), placeholder);
  // Only this second call passes a completion, so the wait below cannot be satisfied by the first
  // load.
  downloader.setImage(view, url("dark.png"), placeholder, {},
                      [this](const std::optional<Image>& image) { completions.push_back(image); });
  ASSERT_TRUE(runUntil([&] { return completions.size() == 1; }));
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->bitmap->pixel(1, 1)[0], 20);
  EXPECT_EQ(downloader.pendingCount(), 0u) << "the earlier load for the view was cancelled";
}

TEST_F(ImageDownloaderTest, OnlyHttpAndHttpsAreFetched) {
  // Covers an absent URL, other schemes, http and https without a host, a relative path, and a
  // space that keeps the URL from parsing.
  const std::vector<std::optional<std::string>> refused = {
      std::nullopt,
      "",
      "ftp://127.0.0.1/images/red.png",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "http://",
      "https:///images/red.png",
      "red.png",
      "http://127.0.0.1/has space.png",
  };
  for (const auto& address : refused) {
    auto target = std::make_shared<Target>();
    load(target, address);
    EXPECT_EQ(target->shown.size(), 1u) << address.value_or("(none)") << ": only the placeholder";
  }
  // Refusals complete inside `load`: the queue has not been pumped, yet there is one empty
  // completion for each address.
  EXPECT_EQ(completions.size(), refused.size());
  for (const auto& c : completions) EXPECT_FALSE(c.has_value());
  EXPECT_EQ(downloader.pendingCount(), 0u);
  EXPECT_EQ(service.requestCount(), 0u);

  std::string upper = url("red.png");
  // Only the four letters of the scheme change, so the address still leads to the same route.
  upper.replace(0, 4, "HTTP");
  auto target = std::make_shared<Target>();
  load(target, upper);
  EXPECT_TRUE(runUntil([&] { return target->shown.size() == 2; })) << "the scheme's case does not matter";
}

TEST_F(ImageDownloaderTest, FailuresLeaveThePlaceholderAndCacheNothing) {
  // Three different ways to fail: an error status, a complete body that does not decode, and a
  // body that is cut short.
  for (const char* name : {"missing.png", "text.png", "cut.png"}) {
    SCOPED_TRACE(name);
    // The list belongs to the fixture, so a completion left from the previous name would end the
    // next wait at once.
    completions.clear();
    auto target = std::make_shared<Target>();
    load(target, url(name));
    ASSERT_TRUE(runUntil([&] { return completions.size() == 1; }));
    EXPECT_FALSE(completions[0].has_value());
    EXPECT_EQ(target->shown.size(), 1u);
  }
  EXPECT_EQ(downloader.cachedCount(), 0u);
}

TEST_F(ImageDownloaderTest, ATargetReleasedBeforeTheAnswerGetsNothing) {
  auto target = std::make_shared<Target>();
  bool set = false;
  downloader.load(
      target, url("red.png"), std::nullopt, {}, [&](const Image&) { set = true; },
      [&](const std::optional<Image>&) { set = true; });
  // The queue has not run since `load`, so the answer cannot have been delivered before the target
  // goes away.
  target.reset();
  // The pending entry is removed even though nobody is left to receive the picture. Setter and
  // completion share one flag, so it stays false only if neither ran.
  ASSERT_TRUE(runUntil([&] { return downloader.pendingCount() == 0; }));
  EXPECT_FALSE(set);
}

TEST(ImageDownloaderCacheTest, OldestPicturesLeaveFirstWhenTheBudgetIsFull) {
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  LocalService service;
  service.start();
  for (int i = 0; i < 3; ++i) {
    service.setRoute("GET", "images/" + std::to_string(i) + ".png",
                     [](const RecordedRequest&) { return picture(opaquePng(16, 1)); });  // 1 KiB of pixels
  }
  http::HttpClient client;
  // A 16 by 16 picture takes 16 × 16 × 4 = 1024 bytes, so the budget holds exactly two and storing
  // the third pushes out the first.
  ImageDownloader downloader(client, 2 * 1024);
  std::vector<std::shared_ptr<Target>> targets;
  for (int i = 0; i < 3; ++i) {
    auto target = std::make_shared<Target>();
    targets.push_back(target);
    downloader.load(target, service.baseUrl() + "images/" + std::to_string(i) + ".png", std::nullopt, {},
                    [t = target.get()](const Image& image) { t->shown.push_back(image); });
    // Each load finishes before the next starts, which fixes the order of ages in the cache; in
    // parallel, any of the three could be the oldest.
    ASSERT_TRUE(scope.queue().runUntil([&] { return target->shown.size() == 1; }, 10s));
  }
  EXPECT_EQ(downloader.cachedCount(), 2u);
  EXPECT_EQ(downloader.cachedBytes(), 2u * 1024);
  // The first picture was evicted: loading it again goes to the network.
  const auto requests = service.requestCount();
  auto again = std::make_shared<Target>();
  downloader.load(again, service.baseUrl() + "images/0.png", std::nullopt, {},
                  [t = again.get()](const Image& image) { t->shown.push_back(image); });
  // No placeholder was given, so an empty list right after the call means the cache had nothing to
  // show.
  EXPECT_TRUE(again->shown.empty());
  ASSERT_TRUE(scope.queue().runUntil([&] { return again->shown.size() == 1; }, 10s));
  EXPECT_EQ(service.requestCount(), requests + 1);
}

// A picture is decoded away from the main queue, at the size of the view it is for: a 672-byte
// JPEG declaring 40 megapixels comes back small (and so stays in the cache), and the main queue
// only waits for it. The decoding runs on a thread of the test's own.
TEST_F(ImageDownloaderTest, DecodesOffTheMainQueueAtTheSizeOfTheView) {
  std::ifstream in(std::filesystem::path(WOMBAT_DATA_DIR) / "images" / "forty-megapixels.jpg", std::ios::binary);
  const std::string huge((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  service.setRoute("GET", "images/huge.jpg", [&](const RecordedRequest&) { return picture(huge); });
  std::vector<std::function<void()>> jobs;
  // The runner only collects jobs, so the test decides when and on which thread decoding happens.
  // `jobs` is declared first because the runner refers to it.
  ImageDownloader offMain(client, 32u << 20, [&](std::function<void()> job) { jobs.push_back(std::move(job)); });
  ImageOptions options;
  options.scale = 2;
  std::optional<Image> shown;
  auto view = std::make_shared<ImageView>(Rect{0, 0, 100, 100});
  offMain.setImage(view, url("huge.jpg"), placeholder, options,
                   [&](const std::optional<Image>& image) { shown = image; });
  // The job is handed over only after the download has arrived through the main queue.
  ASSERT_TRUE(runUntil([&] { return !jobs.empty(); }));
  EXPECT_FALSE(shown) << "nothing is decoded on the main queue";
  EXPECT_EQ(view->image(), placeholder);

  std::thread::id decodedOn;
  std::thread worker([&] {
    decodedOn = std::this_thread::get_id();
    jobs.front()();
  });
  // Joining first makes it safe to read `decodedOn` and guarantees that the job has finished, so a
  // missing picture below is due to the queue alone.
  worker.join();
  EXPECT_FALSE(shown) << "the picture comes back through the main queue";
  ASSERT_TRUE(runUntil([&] { return shown.has_value(); }));
  EXPECT_NE(decodedOn, std::this_thread::get_id());
  ASSERT_TRUE(shown->bitmap);
  EXPECT_GE(shown->bitmap->width, 200);  // 100 points at 2 pixels a point
  // At most 640,000 pixels, about 2.5 MB at four bytes each, which fits the 32 MiB cache. All 40
  // megapixels would take about 160 MB and could not stay in it.
  EXPECT_LE(static_cast<long long>(shown->bitmap->width) * shown->bitmap->height, 4 * 400 * 400);
  EXPECT_EQ(view->image(), shown);
  EXPECT_EQ(offMain.cachedCount(), 1u);

  // Shown again in a view of the same size: from the cache, without decoding again.
  jobs.clear();
  std::optional<Image> again;
  // The view is a temporary that dies at the end of this statement, which is enough because a
  // cached picture is delivered during the call.
  offMain.setImage(std::make_shared<ImageView>(Rect{0, 0, 100, 100}), url("huge.jpg"), placeholder, options,
                   [&](const std::optional<Image>& image) { again = image; });
  EXPECT_EQ(again, shown);
  EXPECT_TRUE(jobs.empty());
}

}  // namespace
}  // namespace wombat::ui

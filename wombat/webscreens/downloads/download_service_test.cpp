#include "wombat/webscreens/downloads/download_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/local_service/local_service.h"
#include "wombat/platform/runloop/main_queue.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;
using State = DownloadService::State;
using StateKind = State::Kind;

}  // namespace

void PrintTo(const DownloadService::State& state, std::ostream* out) {
  *out << "State{" << static_cast<int>(state.kind) << ", " << state.percent << ", " << state.file << ", \""
       << state.message << "\"}";
}

namespace {

std::string contentsOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The service over a Downloads folder and a defaults file of their own, downloading from the
/// stand-in, which serves "files/<any>/<name>" with the bytes of `body`.
class DownloadServiceTest : public ::testing::Test {
 protected:
  DownloadServiceTest() {
    service.start();
    service.setRoute("GET", "files/*/*", [this](const local_service::RecordedRequest&) {
      local_service::Response response;
      response.body = body;
      response.contentType = "application/pdf";
      return response;
    });
  }
  ~DownloadServiceTest() override {
    downloads.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::unique_ptr<DownloadService> makeService() {
    return std::make_unique<DownloadService>(folder(), defaults, manager);
  }
  std::filesystem::path folder() const { return root / "cache" / "Downloads"; }
  std::string fileUrl(const std::string& id, const std::string& name) const {
    return service.baseUrl() + "files/" + id + "/" + name;
  }
  /// Runs the queue until the state of `url` is of `kind`.
  State waitFor(const std::string& url, StateKind kind) {
    auto cell = downloads->fileStateCell(url);
    EXPECT_TRUE(scope.queue().runUntil([&] { return cell.value().kind == kind; }, 10s)) << url;
    return cell.value();
  }
  std::vector<std::string> folderNames() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  local_service::LocalService service;
  static std::filesystem::path temporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wombat-downloads-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
  }

  std::filesystem::path root = temporaryRoot();
  std::string body = "%PDF-1.4 small";
  std::shared_ptr<storage::UserDefaults> defaults = std::make_shared<storage::UserDefaults>(root / "defaults.plist");
  DownloadManager manager;
  std::unique_ptr<DownloadService> downloads = makeService();
};

TEST_F(DownloadServiceTest, EachDownloadGetsAFileOfItsOwnAndARestartStillReadsItDone) {
  const std::string url = fileUrl("1", "report.pdf");
  for (const char* expected : {"report.pdf", "report_1.pdf"}) {
    downloads->startDownload(url);
    auto cell = downloads->fileStateCell(url);
    EXPECT_TRUE(scope.queue().runUntil([&] { return cell.value() == State::done(folder() / expected); }, 10s))
        << ::testing::PrintToString(cell.value()) << " running " << manager.isRunning(url) << " requests "
        << service.requests("GET", "files/*/*").size();
    const State done = cell.value();
    EXPECT_EQ(contentsOf(done.file), body);
    EXPECT_EQ(defaults->string(url), done.file.string());
  }
  // Two downloads of the same name at once never share a file.
  const std::string other = fileUrl("2", "report.pdf");
  const std::string third = fileUrl("3", "report.pdf");
  downloads->startDownload(other);
  downloads->startDownload(third);
  EXPECT_NE(waitFor(other, StateKind::done).file, waitFor(third, StateKind::done).file);
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"report.pdf", "report_1.pdf", "report_2.pdf", "report_3.pdf"}));

  // A new launch: the stored file is done without any transfer.
  downloads = makeService();
  const auto requests = service.requests("GET", "files/*/*").size();
  EXPECT_EQ(downloads->currentFileState(url), State::done(folder() / "report_1.pdf"));
  EXPECT_EQ(service.requests("GET", "files/*/*").size(), requests);

  // A stored file that has gone reads as nothing known.
  const auto stored = defaults->string(other);
  ASSERT_TRUE(stored) << other;
  std::filesystem::remove(*stored);
  downloads = makeService();
  EXPECT_EQ(downloads->currentFileState(other), State::none());
  EXPECT_EQ(downloads->currentFileState(third)->kind, StateKind::done);
}

TEST_F(DownloadServiceTest, ReportsProgressInPercentBeforeItIsDone) {
  body.assign(4 << 20, 'x');
  const std::string url = fileUrl("9", "big.bin");
  std::vector<State> seen;
  auto subscription = downloads->fileStateCell(url).subscribe([&](const State& s) { seen.push_back(s); });
  downloads->startDownload(url);
  waitFor(url, StateKind::done);
  subscription.dispose();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), State::none());
  EXPECT_EQ(seen.back().kind, StateKind::done);
  int last = -1;
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
    ASSERT_EQ(seen[i].kind, StateKind::progress);
    EXPECT_GE(seen[i].percent, last);
    EXPECT_LE(seen[i].percent, 100);
    last = seen[i].percent;
  }
}

TEST_F(DownloadServiceTest, CancelStopsTheTransferLeavesNoFileAndSetsNone) {
  service.setFault("GET", "files/*/*", local_service::Fault::silent());
  const std::string url = fileUrl("4", "slow.pdf");
  downloads->startDownload(url);
  ASSERT_TRUE(scope.queue().runUntil([&] { return service.requests("GET", "files/*/*").size() == 1; }, 10s));
  EXPECT_TRUE(manager.isRunning(url));
  downloads->getFileState(url, State::progress(0));
  downloads->cancel(url);
  EXPECT_EQ(downloads->currentFileState(url), State::none());
  EXPECT_FALSE(manager.isRunning(url));
  scope.queue().runUntil([] { return false; }, 100ms);
  EXPECT_EQ(downloads->currentFileState(url), State::none());
  EXPECT_TRUE(folderNames().empty());
  EXPECT_FALSE(defaults->string(url));

  // Cancelling what does not run changes nothing.
  downloads->addExistingFile(root / "kept.pdf", fileUrl("5", "kept.pdf"));
  downloads->cancel(fileUrl("5", "kept.pdf"));
  EXPECT_EQ(downloads->currentFileState(fileUrl("5", "kept.pdf")), State::done(root / "kept.pdf"));
}

TEST_F(DownloadServiceTest, FailuresBecomeErrorStatesWithoutAFile) {
  downloads->startDownload("not a url");
  EXPECT_EQ(downloads->currentFileState("not a url"), State::error("Invalid file url: not a url"));
  downloads->startDownload("file:///etc/passwd");
  EXPECT_EQ(downloads->currentFileState("file:///etc/passwd")->kind, StateKind::error);

  service.setFault("GET", "files/*/*", local_service::Fault::withStatus(404, "missing"));
  const std::string url = fileUrl("6", "gone.pdf");
  downloads->startDownload(url);
  EXPECT_FALSE(waitFor(url, StateKind::error).message.empty());
  EXPECT_TRUE(folderNames().empty());
  EXPECT_FALSE(defaults->string(url));
}

TEST_F(DownloadServiceTest, ALocalPathCountsOnlyInsideTheDownloadsFolder) {
  std::filesystem::create_directories(folder());
  std::ofstream(folder() / "inside.pdf") << "x";
  std::ofstream(root / "outside.pdf") << "x";
  std::filesystem::create_symlink(root / "outside.pdf", folder() / "link.pdf");
  EXPECT_EQ(downloads->currentFileState((folder() / "inside.pdf").string()),
            State::done(std::filesystem::canonical(folder() / "inside.pdf")));
  for (const auto& path : {(root / "outside.pdf").string(), (folder() / ".." / "outside.pdf").string(),
                           (folder() / "link.pdf").string(), std::string("/etc/passwd"), folder().string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(downloads->currentFileState(path), State::none());
  }
}

TEST_F(DownloadServiceTest, RemoveFileForgetsTheDownloadAndDeletesOnlyOurFile) {
  const std::string url = fileUrl("7", "notes.txt");
  downloads->startDownload(url);
  const auto file = waitFor(url, StateKind::done).file;
  downloads->removeFile(url);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(defaults->string(url));

  // A host file recorded as existing is forgotten but kept.
  std::ofstream(root / "host.pdf") << "x";
  downloads->addExistingFile(root / "host.pdf", "https://example.com/host.pdf");
  downloads->removeFile("https://example.com/host.pdf");
  EXPECT_TRUE(std::filesystem::exists(root / "host.pdf"));
  EXPECT_FALSE(defaults->string("https://example.com/host.pdf"));

  // Without a cell nothing is removed, not even the stored entry.
  defaults->set("https://example.com/other.pdf", (root / "host.pdf").string());
  downloads = makeService();
  downloads->removeFile("https://example.com/other.pdf");
  EXPECT_TRUE(defaults->string("https://example.com/other.pdf"));
}

TEST(DownloadFileNameTest, NamesAndNumbering) {
  const std::pair<std::string, std::string> names[] = {
      {"https://x.com/a/report.pdf", "report.pdf"},
      {"https://x.com/a/my file.pdf", "my file.pdf"},
      {"https://x.com/a/", "download"},
      {"https://x.com/a/.", "download"},
      {"https://x.com/a/..", "download"},
      {"https://x.com/a/bad\nname.pdf", "download"},
      {"https://x.com/a/" + std::string(256, 'n'), "download"},
      {"https://x.com/a/" + std::string(255, 'n'), std::string(255, 'n')},
  };
  for (const auto& [url, expected] : names) EXPECT_EQ(downloadFileName(url), expected) << url;

  EXPECT_EQ(numberedFileName("report.pdf", 0), "report.pdf");
  EXPECT_EQ(numberedFileName("report.pdf", 2), "report_2.pdf");
  EXPECT_EQ(numberedFileName("a.tar.gz", 1), "a.tar_1.gz");  // only the final extension
  EXPECT_EQ(numberedFileName("pdf.pdf", 1), "pdf_1.pdf");
  EXPECT_EQ(numberedFileName("README", 1), "README_1.");
}

TEST(DownloadFolderTest, LiesInTheUserCacheDirectory) {
  const char* saved = std::getenv("XDG_CACHE_HOME");
  const std::string previous = saved ? saved : "";
  ::setenv("XDG_CACHE_HOME", "/var/cache-test", 1);
  EXPECT_EQ(DownloadService::defaultDownloadsFolder(), std::filesystem::path("/var/cache-test/wombat/Downloads"));
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  EXPECT_EQ(DownloadService::defaultDownloadsFolder().filename(), "Downloads");
  EXPECT_NE(DownloadService::defaultDownloadsFolder().string().rfind("relative", 0), 0u);
  if (saved) {
    ::setenv("XDG_CACHE_HOME", previous.c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace
}  // namespace wombat

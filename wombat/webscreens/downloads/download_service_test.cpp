#include "wombat/webscreens/downloads/download_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/local_service/local_service.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/storage/host_folder.h"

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

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

/// The service over a Downloads folder and a defaults file of their own, downloading from the
/// stand-in, which serves "files/<any>/<name>" with the bytes of `body` (and `headers`). The
/// queue runs on `ClockType`: the system's, or a manual one for tests that step time.
template <typename ClockType>
class DownloadServiceFixture : public ::testing::Test {
 protected:
  DownloadServiceFixture() {
    service.start();
    service.setRoute("GET", "files/*/*", [this](const local_service::RecordedRequest&) {
      local_service::Response response;
      response.body = body;
      response.contentType = "application/pdf";
      response.headers = headers;
      return response;
    });
  }
  ~DownloadServiceFixture() override {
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
  /// The local path the service remembers for `url`, read from where it keeps its records.
  std::optional<std::string> stored(const std::string& url) const {
    const auto records = defaults->dictionary("WombatDownloadedFiles");
    if (!records || !records->count(url) || !records->at(url).asString()) return std::nullopt;
    return *records->at(url).asString();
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

  runloop::ScopedMainQueue scope{std::make_shared<ClockType>()};
  local_service::LocalService service;
  static std::filesystem::path temporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wombat-downloads-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
  }

  std::filesystem::path root = temporaryRoot();
  std::string body = "%PDF-1.4 small";
  local_service::Pairs headers;
  std::shared_ptr<storage::UserDefaults> defaults = std::make_shared<storage::UserDefaults>(root / "defaults.plist");
  DownloadManager manager;
  std::unique_ptr<DownloadService> downloads = makeService();
};

using DownloadServiceTest = DownloadServiceFixture<runloop::SystemClock>;
using SlowDownloadTest = DownloadServiceFixture<runloop::ManualClock>;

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
    EXPECT_EQ(stored(url), done.file.string());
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
  const auto storedFile = stored(other);
  ASSERT_TRUE(storedFile) << other;
  std::filesystem::remove(*storedFile);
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
  EXPECT_FALSE(stored(url));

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
  EXPECT_FALSE(stored(url));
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
  EXPECT_FALSE(stored(url));

  // A host file recorded as existing is forgotten but kept.
  std::ofstream(root / "host.pdf") << "x";
  downloads->addExistingFile(root / "host.pdf", "https://example.com/host.pdf");
  downloads->removeFile("https://example.com/host.pdf");
  EXPECT_TRUE(std::filesystem::exists(root / "host.pdf"));
  EXPECT_FALSE(stored("https://example.com/host.pdf"));

  // Without a cell nothing is removed, not even the stored entry.
  downloads->addExistingFile(root / "host.pdf", "https://example.com/other.pdf");
  downloads = makeService();
  downloads->removeFile("https://example.com/other.pdf");
  EXPECT_TRUE(stored("https://example.com/other.pdf"));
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
  EXPECT_EQ(numberedFileName("README", 1), "README_1");
}

TEST(DownloadFolderTest, LiesInTheUserCacheDirectory) {
  const char* saved = std::getenv("XDG_CACHE_HOME");
  const std::string previous = saved ? saved : "";
  ::setenv("XDG_CACHE_HOME", "/var/cache-test", 1);
  EXPECT_EQ(DownloadService::defaultDownloadsFolder(),
            std::filesystem::path("/var/cache-test") / storage::hostFolderName() / "wombat" / "Downloads");
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  EXPECT_EQ(DownloadService::defaultDownloadsFolder().filename(), "Downloads");
  EXPECT_NE(DownloadService::defaultDownloadsFolder().string().rfind("relative", 0), 0u);
  // Without HOME the user's entry gives the home folder; a shared temporary folder never does.
  const char* savedHome = std::getenv("HOME");
  const std::string previousHome = savedHome ? savedHome : "";
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("HOME");
  const auto folder = DownloadService::defaultDownloadsFolder();
  const auto temporary = std::filesystem::temp_directory_path().string();
  EXPECT_NE(folder.string().rfind(temporary, 0), 0u) << folder;
  EXPECT_TRUE(folder.empty() || folder.is_absolute()) << folder;
  if (savedHome) ::setenv("HOME", previousHome.c_str(), 1);
  if (saved) {
    ::setenv("XDG_CACHE_HOME", previous.c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

// A URL is only ever a key inside the service's own records: one whose text equals a stored
// setting neither reads it as a file nor removes it, whatever the service is asked.
TEST_F(DownloadServiceTest, AUrlEqualToAStoredSettingNeverTouchesIt) {
  std::ofstream(root / "real.pdf") << "x";
  const std::pair<std::string, std::string> settings[] = {
      {"WombatUserId", "u-1"},
      {"dialogId", "d-9"},
      {"https://example.com/file.pdf", (root / "real.pdf").string()},  // a value that names a file
      {"WombatDownloadedFiles", "not the records"},
  };
  for (const auto& [key, value] : settings) defaults->set(key, value);
  for (const auto& [key, value] : settings) {
    SCOPED_TRACE(key);
    EXPECT_EQ(downloads->currentFileState(key), State::none());
    downloads->removeFile(key);
    downloads = makeService();
    EXPECT_EQ(downloads->currentFileState(key), State::none());
    downloads->removeFile(key);
  }
  // A download remembered next to them, then forgotten, leaves them as they were too.
  const std::string url = fileUrl("1", "kept.pdf");
  downloads->startDownload(url);
  waitFor(url, StateKind::done);
  downloads->removeFile(url);
  for (const auto& [key, value] : settings) {
    if (key != "WombatDownloadedFiles") {
      EXPECT_EQ(defaults->string(key), value) << key;
    }
  }
}

// The second download of a name at the length limit gets a numbered name that fits; a name
// without an extension numbers without a dot.
TEST_F(DownloadServiceTest, LongNamesAndNamesWithoutExtensionNumberAndStillFit) {
  const std::string longName = std::string(250, 'n') + ".pdf";  // 254 bytes
  for (const std::string& name : {longName, std::string("README")}) {
    SCOPED_TRACE(name.substr(0, 8));
    const std::string first = fileUrl("1", name);
    const std::string second = fileUrl("2", name);
    downloads->startDownload(first);
    downloads->startDownload(second);
    const auto a = waitFor(first, StateKind::done).file.filename().string();
    const auto b = waitFor(second, StateKind::done).file.filename().string();
    EXPECT_NE(a, b);
    for (const auto& file : {a, b}) {
      EXPECT_LE(file.size(), kMaxDownloadFileNameBytes);
      EXPECT_NE(file.back(), '.');
    }
  }
  EXPECT_EQ(folderNames(),
            (std::vector<std::string>{"README", "README_1", std::string(249, 'n') + "_1.pdf", longName}));
}

// Nothing planted in the Downloads folder or put in place of it makes a download write outside.
TEST_F(DownloadServiceTest, PlantedLinksAndForeignFoldersAreNeverWrittenThrough) {
  std::ofstream(root / "victim") << "secret";
  std::filesystem::create_directories(folder());
  std::filesystem::create_symlink(root / "victim", folder() / "report.pdf");
  const std::string url = fileUrl("1", "report.pdf");
  downloads->startDownload(url);
  EXPECT_EQ(waitFor(url, StateKind::done).file, folder() / "report_1.pdf");
  EXPECT_EQ(contentsOf(root / "victim"), "secret");
  EXPECT_TRUE(std::filesystem::is_symlink(folder() / "report.pdf"));

  // A Downloads folder that is a link, or (when the test may give files away) another user's,
  // is refused with an error state, and nothing is written there.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    bool needsRoot;
  };
  const Case cases[] = {
      {"a link to another folder",
       [&](const std::filesystem::path& folder) {
         std::filesystem::create_directories(root / "elsewhere");
         std::filesystem::create_symlink(root / "elsewhere", folder);
       },
       false},
      {"another user's folder",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder);
         ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
       },
       true},
      {"a parent that others may write",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder);
         ASSERT_EQ(::chown(folder.parent_path().c_str(), 65534, 65534), 0);
         ::chmod(folder.parent_path().c_str(), 0777);
       },
       true},
  };
  int n = 0;
  for (const auto& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    const auto hostile = root / ("case" + std::to_string(++n)) / "Downloads";
    std::filesystem::create_directories(hostile.parent_path());
    c.plant(hostile);
    DownloadService service(hostile, defaults, manager);
    const std::string caseUrl = fileUrl("2", "case.pdf");
    service.startDownload(caseUrl);
    EXPECT_EQ(service.currentFileState(caseUrl)->kind, StateKind::error);
    EXPECT_FALSE(std::filesystem::exists(root / "elsewhere" / "case.pdf"));
    EXPECT_FALSE(std::filesystem::exists(hostile / "case.pdf"));
  }

  // Without any folder for downloads, a download fails cleanly.
  DownloadService homeless({}, defaults, manager);
  homeless.startDownload(url);
  EXPECT_EQ(homeless.currentFileState(url), State::error("no folder for downloads"));
}

// Downloads are the user's alone: the folders the service makes are 0700, one of ours that
// others could write becomes 0700, and every file is 0600.
TEST_F(DownloadServiceTest, FilesAndFoldersAreTheUsersAlone) {
  const std::string url = fileUrl("1", "private.pdf");
  downloads->startDownload(url);
  const auto file = waitFor(url, StateKind::done).file;
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(folder().parent_path()), 0700u);  // made on the way, like ~/.cache

  ::chmod(folder().c_str(), 0777);
  headers = {{"Content-Disposition", "attachment; filename=\"named.pdf\""}};
  const std::string second = fileUrl("2", "private.pdf");
  downloads->startDownload(second);
  EXPECT_EQ(modeOf(waitFor(second, StateKind::done).file), 0600u);
  EXPECT_EQ(modeOf(folder()), 0700u);
}

// The name comes from the URL's path or the server's Content-Disposition, cleaned alike: never
// from the query, never with characters that turn the text around.
TEST_F(DownloadServiceTest, TheServersSuggestedNameIsCleanedLikeTheUrls) {
  const std::pair<std::string, std::string> cases[] = {
      {"attachment; filename=\"../../etc/evil\xE2\x80\xAE"
       "fdp.exe\"",
       "evilfdp.exe"},
      {"attachment; filename*=UTF-8''na%C3%AFve.pdf; filename=\"plain.pdf\"", "na\xC3\xAFve.pdf"},
      {"attachment; filename=\"bad\x01name.pdf\"", "doc.pdf"},  // nothing usable: the URL's name
  };
  int n = 0;
  for (const auto& [header, expected] : cases) {
    SCOPED_TRACE(header);
    headers = {{"Content-Disposition", header}};
    const std::string url = fileUrl(std::to_string(++n), "doc.pdf") + "?x=/etc/passwd";
    downloads->startDownload(url);
    EXPECT_EQ(waitFor(url, StateKind::done).file.filename(), expected);
    downloads->removeFile(url);
  }
  EXPECT_TRUE(folderNames().empty());
}

// A slow line is no fault: the download goes on however long it takes while bytes keep coming,
// and fails only after a minute without any.
TEST_F(SlowDownloadTest, ADownloadFailsOnlyAfterAMinuteWithoutBytes) {
  body.assign(256 * 1024, 's');
  service.setFault("GET", "files/*/*", local_service::Fault::held(8192));  // 3 %
  auto& clock = *scope.manualClock();
  const std::string slow = fileUrl("1", "slow.bin");
  downloads->startDownload(slow);
  auto cell = downloads->fileStateCell(slow);
  // The state is progress at once; the first bytes show that the stand-in holds the rest.
  ASSERT_TRUE(scope.queue().runUntil([&] { return cell.value().percent >= 3; }, 10s));
  for (int minute = 0; minute < 10; ++minute) {  // 10 minutes at 12 KB a minute
    clock.advance(59s);
    scope.queue().runPending();
    ASSERT_EQ(cell.value().kind, StateKind::progress) << minute;
    const int before = cell.value().percent;
    service.releaseHeldBodies(12 * 1024);
    ASSERT_TRUE(scope.queue().runUntil([&] { return cell.value().percent > before; }, 10s)) << minute;
  }
  service.releaseHeldBodies(SIZE_MAX);
  EXPECT_EQ(contentsOf(waitFor(slow, StateKind::done).file), body);

  const std::string stalled = fileUrl("2", "stalled.bin");
  downloads->startDownload(stalled);
  auto stalledCell = downloads->fileStateCell(stalled);
  ASSERT_TRUE(scope.queue().runUntil([&] { return stalledCell.value().percent >= 3; }, 10s));
  clock.advance(59s);
  scope.queue().runPending();
  EXPECT_EQ(stalledCell.value().kind, StateKind::progress);
  clock.advance(1s);
  waitFor(stalled, StateKind::error);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"slow.bin"});
}

TEST(DownloadFileNameTest, NamesComeFromThePathOrTheServerCleaned) {
  const std::pair<std::string, std::string> names[] = {
      {"https://x.com/a/doc.pdf?x=/etc/passwd", "doc.pdf"},
      {"https://x.com/a/doc.pdf#/etc/passwd", "doc.pdf"},
      {"https://x.com/a/?name=/etc/passwd", "download"},
      {"https://x.com", "download"},
      {"https://x.com?q=/a.pdf", "download"},
      {"https://x.com/a/evil\xE2\x80\xAE"
       "fdp.exe",
       "evilfdp.exe"},  // right-to-left override
      {"https://x.com/a/\xE2\x81\xA6"
       "a\xE2\x81\xA9"
       ".txt\xE2\x80\x8F",
       "a.txt"},                                     // isolates, mark
      {"https://x.com/a/\xE2\x80\xAE", "download"},  // nothing but a control
      {"https://x.com/a/\xE2\xE2\x80\xAE\x80\xAE"
       "a.pdf",
       "a.pdf"},  // one hidden inside another
      {"https://x.com/a/back\\slash.pdf", "slash.pdf"},
  };
  for (const auto& [url, expected] : names) EXPECT_EQ(downloadFileName(url), expected) << url;

  const std::pair<std::string, std::optional<std::string>> dispositions[] = {
      {"attachment; filename=\"report.pdf\"", "report.pdf"},
      {"attachment; filename=report.pdf", "report.pdf"},
      {"attachment; FILENAME = \"a \\\"b\\\".pdf\"", "a \"b\".pdf"},
      {"attachment; filename*=utf-8''%E2%80%AEgnp.exe", "gnp.exe"},
      {"attachment; filename*=iso-8859-1''x.pdf; filename=y.pdf", "y.pdf"},  // charset not taken
      {"attachment; filename*=UTF-8''%zz.pdf; filename=y.pdf", "y.pdf"},     // broken escape
      {"attachment; filename=\"..\"", std::nullopt},
      {"attachment; filename=\"a%00b\"", "a%00b"},  // no percent-decoding outside filename*
      {"attachment; filename*=UTF-8''a%00b", std::nullopt},
      {"attachment", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [header, expected] : dispositions) EXPECT_EQ(contentDispositionFileName(header), expected) << header;
}

TEST(DownloadFileNameTest, NumberedNamesFitTheLimitWithoutSplittingACharacter) {
  const std::string e = "\xC3\xA9";  // two bytes
  std::string wide;
  while (wide.size() + e.size() <= 251) wide += e;  // 250 bytes of two-byte characters
  const struct {
    std::string name;
    int n;
    std::string expected;
  } cases[] = {
      {std::string(251, 'n') + ".pdf", 1, std::string(249, 'n') + "_1.pdf"},
      {std::string(255, 'n'), 12, std::string(252, 'n') + "_12"},
      {wide + ".pdf", 1, wide.substr(0, 248) + "_1.pdf"},
      {wide + "x.pdf", 1, wide.substr(0, 248) + "_1.pdf"},                               // 249 would split a character
      {"a." + std::string(252, 'x'), 100000, "a." + std::string(246, 'x') + "_100000"},  // no room for it
      {".profile", 1, ".profile_1"},
  };
  for (const auto& c : cases) {
    const std::string numbered = numberedFileName(c.name, c.n);
    EXPECT_EQ(numbered, c.expected) << c.name.substr(0, 12) << " " << c.n;
    EXPECT_LE(numbered.size(), kMaxDownloadFileNameBytes);
  }
}

}  // namespace
}  // namespace wombat

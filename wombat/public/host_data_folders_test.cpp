// Host programs on one machine, each started as a process of its own on one data home: each keeps
// its own stored user, while the programs of an app group share the group's suite.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/storage/helper_process_test_support.h"

namespace wombat {
namespace {

namespace fs = std::filesystem;
using test_support::helperSucceeded;
using test_support::runHelperCapturing;
using test_support::spawnHelper;

class HostDataFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alpha_.writeInfoPlist("<key>CFBundleIdentifier</key><string>com.example.alpha</string>");
    beta_.writeInfoPlist("<key>CFBundleIdentifier</key><string>com.example.beta</string>");
  }

  /// Runs the helper as the host whose bundle is `bundle` ("-": the program's own folder) with
  /// the test's data home; true when it exited with status 0.
  bool host(const std::string& program, const std::string& bundle, std::vector<std::string> command) const {
    std::vector<std::string> args{program, bundle};
    args.insert(args.end(), command.begin(), command.end());
    return helperSucceeded(spawnHelper(args, {"XDG_DATA_HOME=" + home().string()}));
  }
  bool alpha(std::vector<std::string> command) const { return host(helper_, alpha_.directory(), std::move(command)); }
  bool beta(std::vector<std::string> command) const { return host(helper_, beta_.directory(), std::move(command)); }
  fs::path home() const { return scratch_.directory() / "home"; }

  const std::string helper_ = std::string(WOMBAT_BINARY_DIR) + "/host_data_helper_main";
  bundle::TemporaryBundle scratch_;  // only a temporary folder: the data home and program copies
  bundle::TemporaryBundle alpha_;
  bundle::TemporaryBundle beta_;
};

TEST_F(HostDataFoldersTest, EachHostKeepsItsOwnUserAndFindsItAgainInANewProcess) {
  ASSERT_TRUE(alpha({"save-user", "u-alpha", "t-alpha"}));
  EXPECT_TRUE(alpha({"expect-user", "u-alpha", "t-alpha"}));
  EXPECT_TRUE(beta({"expect-no-user"}));
  ASSERT_TRUE(beta({"save-user", "u-beta", "t-beta"}));
  EXPECT_TRUE(alpha({"expect-user", "u-alpha", "t-alpha"}));
  EXPECT_TRUE(beta({"expect-user", "u-beta", "t-beta"}));
  EXPECT_TRUE(fs::is_regular_file(home() / "com.example.alpha" / "wombat" / "standard.plist"));
  EXPECT_TRUE(fs::is_regular_file(home() / "com.example.beta" / "wombat" / "standard.plist"));
}

// Without a bundle identifier (none, or one that is no safe folder name) the program's name
// tells the hosts apart.
TEST_F(HostDataFoldersTest, WithoutAUsableIdentifierTheProgramsNameKeepsHostsApart) {
  bundle::TemporaryBundle unsafe;
  unsafe.writeInfoPlist("<key>CFBundleIdentifier</key><string>../escape</string>");
  // Links, not copies: the same program under two names, each in a folder without an Info.plist.
  const fs::path tracker = scratch_.directory() / "parcel-tracker";
  const fs::path album = scratch_.directory() / "photo-album";
  for (const fs::path& name : {tracker, album}) {
    std::error_code error;
    fs::create_hard_link(helper_, name, error);
    if (error) fs::copy_file(helper_, name, error);
    ASSERT_FALSE(error) << error.message();
  }
  ASSERT_TRUE(host(tracker, "-", {"save-user", "u-tracker", "t-tracker"}));
  EXPECT_TRUE(host(tracker, unsafe.directory(), {"expect-user", "u-tracker", "t-tracker"}));
  EXPECT_TRUE(host(album, "-", {"expect-no-user"}));
  EXPECT_TRUE(fs::is_directory(home() / "parcel-tracker" / "wombat"));
  EXPECT_FALSE(fs::exists(scratch_.directory() / "escape"));
}

TEST_F(HostDataFoldersTest, TheProgramsOfAnAppGroupShareItsSuite) {
  const std::string group = "group.com.example.shared";
  ASSERT_TRUE(alpha({"group-add", group, "n-1"}));
  EXPECT_TRUE(beta({"group-expect", group, "n-1"}));
  EXPECT_FALSE(beta({"group-expect", group, "n-2"}));
  EXPECT_FALSE(beta({"group-expect", "group.com.example.other", "n-1"}));
  EXPECT_TRUE(fs::is_regular_file(home() / group / "wombat" / "suites" / (group + ".plist")));
}

// A process without a home (a service, a cron job) started in a shared folder such as the
// temporary folder keeps nothing there: setup fails at once and says how to give it a folder.
TEST_F(HostDataFoldersTest, WithoutAHomeSetupFailsAndNothingLandsInTheCurrentFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run the host as a user without an account";
  // A user id without an entry in the password database: no home to fall back on.
  const std::string homeless = "54321";
  ASSERT_EQ(::getpwuid(54321), nullptr);
  const struct {
    const char* home;
    const char* dataHome;
  } environments[] = {
      {"", ""},
      {"", "relative/data"},
      {"relative-home", ""},
  };
  for (const auto& e : environments) {
    const fs::path shared = scratch_.directory() / "shared";
    fs::remove_all(shared);
    ASSERT_TRUE(fs::create_directory(shared));
    ::chmod(shared.c_str(), 01777);
    const auto run = runHelperCapturing({helper_, alpha_.directory(), "setup-fails", shared, homeless},
                                        {std::string("HOME=") + e.home, std::string("XDG_DATA_HOME=") + e.dataHome});
    SCOPED_TRACE(std::string("HOME=") + e.home + " XDG_DATA_HOME=" + e.dataHome);
    EXPECT_TRUE(run.succeeded) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("WombatSdkPaths::dataDirectory"), std::string::npos) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("HOME"), std::string::npos) << run.standardOutput;
    EXPECT_TRUE(fs::is_empty(shared));
  }
}

// The host's folder and the app group's must be the user's own and closed to group and others,
// after following links; setup names the one it refuses and nothing is written in it. A link to
// a folder of the user's own is used.
TEST_F(HostDataFoldersTest, SetupRefusesADataFolderThatIsNotTheUsersOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give folders to another user";
  const fs::path host = fs::path("com.example.alpha") / "wombat";
  const fs::path group = fs::path("group.wombat.sdk") / "wombat";
  const struct Case {
    const char* what;
    fs::path folder;    // in the data home
    unsigned mode;      // of the folder, or of the folder its link leads to
    bool anotherOwner;  // whether that folder is given to another user
    bool link;          // whether the folder is a link to one elsewhere
    bool refused;
  } cases[] = {
      {"the host's folder of another owner", host, 0700, true, false, true},
      {"the host's folder writable by its group", host, 0770, false, false, true},
      {"the host's folder writable by others", host, 0703, false, false, true},
      {"the app group's folder of another owner", group, 0700, true, false, true},
      {"a link to a folder of another owner", host, 0700, true, true, true},
      {"a link to a folder writable by its group", host, 0770, false, true, true},
      {"a link to a folder of the user's own", host, 0700, false, true, false},
      {"a folder of the user's own", host, 0700, false, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = scratch_.directory() / ("data-" + std::to_string(++n));
    const fs::path named = data / c.folder;
    const fs::path real = c.link ? scratch_.directory() / ("aside-" + std::to_string(n)) : named;
    fs::create_directories(real);
    ::chmod(real.c_str(), c.mode);
    if (c.anotherOwner) {
      ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    }
    if (c.link) {
      fs::create_directories(named.parent_path());
      fs::create_directory_symlink(real, named);
    }
    const std::vector<std::string> environment{"XDG_DATA_HOME=" + data.string()};
    if (c.refused) {
      const auto run =
          runHelperCapturing({helper_, alpha_.directory(), "setup-fails", scratch_.directory(), "-"}, environment);
      EXPECT_TRUE(run.succeeded) << run.standardOutput << run.standardError;
      EXPECT_NE(run.standardOutput.find(named.string()), std::string::npos) << run.standardOutput;
      EXPECT_TRUE(fs::is_empty(real));
    } else {
      ASSERT_TRUE(helperSucceeded(spawnHelper({helper_, alpha_.directory(), "save-user", "u-1", "t-1"}, environment)));
      EXPECT_TRUE(fs::is_regular_file(real / "standard.plist"));
    }
  }
}

// Setup makes the folders it will write before it reports success, and a download makes its
// folder with the same care: where one cannot be made, each names the folder and the system's
// reason (setup also the ways to give a folder, and the log says the same), and nothing lands in
// another user's home. Each environment is a host process of its own, as the user it names.
TEST_F(HostDataFoldersTest, SetupAndADownloadSayWhyTheyCannotKeepDataWhereTheHomeIsUnfit) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run hosts as other users";
  local_service::LocalService service;
  service.start();
  service.setRoute("GET", "files/*/*", [](const local_service::RecordedRequest&) {
    local_service::Response response;
    response.body = "%PDF-1.4 small";
    response.contentType = "application/pdf";
    return response;
  });
  bundle::TemporaryBundle library;
  library.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>");
  // The hosts run as users who must reach the bundles and their homes.
  for (const fs::path& folder : {library.directory(), alpha_.directory(), scratch_.directory()}) {
    ::chmod(folder.c_str(), 0755);
  }
  const std::string user = "54321";  // without an entry in the password database
  const std::string data = fs::path(".local") / "share" / "com.example.alpha" / "wombat";
  const std::string downloads = fs::path(".cache") / "com.example.alpha" / "wombat" / "Downloads";
  const struct Case {
    const char* what;
    std::string runAs;  // a user id, or "-": this test's user (root)
    std::string home;   // HOME, made by `prepare`; "": unset
    std::function<void(const fs::path&)> prepare;
    const char* setupFault;     // what setup's reason says, besides the folder; none: it succeeds
    const char* downloadFault;  // likewise for the download
  } cases[] = {
      // The password database names /nonexistent as nobody's home.
      {"a home that does not exist", "65534", "", {}, "Permission denied", "Permission denied"},
      {"a home that cannot be made",
       "-",
       "/proc/wombat-home",
       {},
       "No such file or directory",
       "No such file or directory"},
      {"a home the user may not write", user, "home-read-only",
       [](const fs::path& home) {
         fs::create_directory(home);
         ASSERT_EQ(::chown(home.c_str(), 54321, 54321), 0);
         ::chmod(home.c_str(), 0500);
       },
       "Permission denied", "Permission denied"},
      {"a data folder the user may not write", user, "home-closed-data",
       [&](const fs::path& home) {
         fs::create_directories(home / data);
         for (fs::path folder = home / data; folder != home.parent_path(); folder = folder.parent_path()) {
           ASSERT_EQ(::chown(folder.c_str(), 54321, 54321), 0);
         }
         ::chmod((home / data).c_str(), 0500);
       },
       "Permission denied", nullptr},
      {"a home that is a file", "-", "home-file", [](const fs::path& home) { std::ofstream(home) << "x"; },
       "Not a directory", "Not a directory"},
      // As `sudo` without -H leaves it: root with the HOME of another user, open to everyone.
      {"another user's home", "-", "home-of-another",
       [](const fs::path& home) {
         fs::create_directory(home);
         ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
         ::chmod(home.c_str(), 0777);
       },
       "another user", "another user"},
      {"the user's own home", user, "home-own",
       [](const fs::path& home) {
         fs::create_directory(home);
         ASSERT_EQ(::chown(home.c_str(), 54321, 54321), 0);
         ::chmod(home.c_str(), 0700);
       },
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path home = c.home.empty() || c.home[0] == '/' ? fs::path(c.home) : scratch_.directory() / c.home;
    if (c.prepare) c.prepare(home);
    const auto run = runHelperCapturing({helper_, alpha_.directory(), "setup-and-download", scratch_.directory(),
                                         c.runAs, service.config().apiKey, service.baseUrl() + "files/1/report.pdf"},
                                        {"HOME=" + home.string(), "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                         "WOMBAT_BUNDLE_DIR=" + library.directory().string(), "WOMBAT_LOG=stderr"});
    EXPECT_TRUE(run.succeeded) << run.standardOutput << run.standardError;
    const fs::path shownHome = c.home.empty() ? fs::path("/nonexistent") : home;
    std::istringstream lines(run.standardOutput);
    std::string setup, stored, download;
    std::getline(lines, setup);
    std::getline(lines, stored);
    std::getline(lines, download);
    if (!c.setupFault) {
      EXPECT_EQ(setup, "setup: ok");
      EXPECT_EQ(stored, "stored: yes");
    } else {
      for (const std::string& part : {shownHome.string(), std::string(c.setupFault),
                                      std::string("WombatSdkPaths::dataDirectory"), std::string("HOME")}) {
        EXPECT_NE(setup.find(part), std::string::npos) << part << " in " << setup;
      }
      EXPECT_EQ(stored, "stored: no");
      const std::string reason = setup.substr(setup.find(' ') + 1);
      EXPECT_NE(run.standardError.find("Setup failed: " + reason), std::string::npos) << run.standardError;
    }
    if (!c.downloadFault) {
      EXPECT_EQ(download, "download: done " + (shownHome / downloads / "report.pdf").string());
    } else {
      EXPECT_EQ(download.rfind("download: error ", 0), 0u) << download;
      for (const std::string& part : {shownHome.string(), std::string(c.downloadFault)}) {
        EXPECT_NE(download.find(part), std::string::npos) << part << " in " << download;
      }
    }
    if (c.home == "home-of-another") {
      EXPECT_TRUE(fs::is_empty(home));
    }
  }
}

}  // namespace
}  // namespace wombat

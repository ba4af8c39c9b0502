// Host programs on one machine, each started as a process of its own on one data home: each keeps
// its own stored user, while the programs of an app group share the group's suite.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/storage/helper_process_test_support.h"

namespace wombat {
namespace {

namespace fs = std::filesystem;
using test_support::helperSucceeded;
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

}  // namespace
}  // namespace wombat

/*
 * Exercises the suites on real files in a temporary folder made anew for each test. The folder
 * settings are process-wide, so the fixture sets them before a test and resets them after it. Most
 * tests change a suite through one handle and check the outcome through a handle, the file's
 * bytes, its mode or its inode. The tests of locking and of leftover temporary files also start a
 * helper program, so that the lock is contested by separate processes, and watch it through /proc.
 */
#include "wombat/platform/storage/user_defaults.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "wombat/platform/bundle/damaged_property_lists.h"
#include "wombat/platform/storage/helper_process_test_support.h"
#include "wombat/platform/storage/host_folder.h"
#include "wombat/platform/storage/plist_codec.h"
#include "wombat/platform/storage/private_folder.h"

namespace wombat::storage {
namespace {

using test_support::helperSucceeded;
using test_support::spawnHelper;

// Standard and private suites go to "store", group suites to "home", both under one root, so a
// suite that lands in the wrong folder shows up in its path.
class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() overwrites the X's in place, so it needs a writable buffer, and `pattern` holds
    // the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "wombat-defaults-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Neither folder is created here: the first write has to make them, which lets tests check the
    // modes they are made with.
    dir_ = root_ / "store";
    UserDefaults::setDirectory(dir_);
    UserDefaults::setDataHome(root_ / "home");
  }
  void TearDown() override {
    // Empty paths bring back the defaults, so no later test inherits a folder that is about to be
    // deleted.
    UserDefaults::setDirectory({});
    UserDefaults::setDataHome({});
    std::filesystem::remove_all(root_);
  }

  static std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the bytes have reached
    // the file before the caller goes on to read it.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static unsigned mode(const std::filesystem::path& path) {
    // Starts zeroed, so a path that cannot be examined reports mode 0 and not stack leftovers.
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
  }

  std::filesystem::path root_;
  std::filesystem::path dir_;
};

TEST_F(UserDefaultsTest, EveryKindReadsBackAsTheKindStored) {
  auto defaults = UserDefaults::standard();
  const Dictionary nested{{"a", Value(Array{Value(1), Value("x"), Value(false)})}, {"b", Value(2.5)}};
  // The numbers are picked to expose a detour through double: -9007199254740993 is -(2^53 + 1),
  // which a double would round to -9007199254740992. The reals -0.125 and 2.5 are exact in binary,
  // so comparing them with == is sound.
  const std::vector<std::pair<std::string, Value>> cases = {
      {"text", Value("héllo </key> & \"quoted\"")},
      {"empty", Value("")},
      {"yes", Value(true)},
      {"no", Value(false)},
      {"negative", Value(std::int64_t{-9007199254740993})},
      {"max", Value(std::numeric_limits<std::int64_t>::max())},
      {"real", Value(-0.125)},
      {"list", Value(Array{Value("a"), Value(Array{}), Value(Dictionary{})})},
      {"nested", Value(nested)},
  };
  for (const auto& [key, value] : cases) ASSERT_TRUE(defaults->set(key, value)) << key;
  // A second handle built from the path alone shows that the values come from the file.
  auto reopened = std::make_shared<UserDefaults>(defaults->path());
  for (const auto& [key, value] : cases) {
    std::optional<Value> read = reopened->value(key);
    ASSERT_TRUE(read) << key;
    // The kind is compared on its own, so the test does not rest on how == treats equal numbers of
    // different kinds.
    EXPECT_EQ(read->kind(), value.kind()) << key;
    EXPECT_EQ(*read, value) << key;
  }
  EXPECT_EQ(reopened->dictionaryRepresentation().size(), cases.size());
}

TEST_F(UserDefaultsTest, TypedReadsRefuseAnotherKind) {
  auto defaults = UserDefaults::standard();
  defaults->set("id", Value(42));
  // The integer 42 is not offered as the text "42", as 42.0 or as true; further down, true is
  // likewise not read as 1.
  EXPECT_EQ(defaults->integer("id"), 42);
  EXPECT_FALSE(defaults->string("id"));
  EXPECT_FALSE(defaults->boolean("id"));
  EXPECT_FALSE(defaults->real("id"));
  EXPECT_FALSE(defaults->array("id"));
  EXPECT_FALSE(defaults->value("missing"));
  defaults->set("flag", Value(true));
  EXPECT_EQ(defaults->boolean("flag"), true);
  EXPECT_FALSE(defaults->integer("flag"));
}

TEST_F(UserDefaultsTest, RemoveAndReadOnAStoreNeverWritten) {
  auto defaults = UserDefaults::suite("group.com.example.app");
  ASSERT_TRUE(defaults);
  EXPECT_FALSE(defaults->string("k"));
  // Removing from a suite without a file succeeds, as there is nothing to do, and must not create
  // the file as a side effect.
  EXPECT_TRUE(defaults->remove("k"));
  EXPECT_FALSE(std::filesystem::exists(defaults->path()));
  defaults->set("k", Value("v"));
  defaults->set("other", Value("w"));
  EXPECT_TRUE(defaults->remove("k"));
  EXPECT_FALSE(defaults->value("k"));
  EXPECT_EQ(defaults->string("other"), "w");
}

TEST_F(UserDefaultsTest, EachOperationSeesWritesOfAnotherHandle) {
  // The two handles have nothing in common but their path, so a value cached in either would make
  // one of the reads below stale.
  auto first = UserDefaults::suite("group.shared");
  auto second = UserDefaults::suite("group.shared");
  first->set("isBackground", Value(true));
  EXPECT_EQ(second->boolean("isBackground"), true);
  second->set("isBackground", Value(false));
  EXPECT_EQ(first->boolean("isBackground"), false);
}

TEST_F(UserDefaultsTest, SuitesAreSeparateFiles) {
  UserDefaults::standard()->set("k", Value("standard"));
  UserDefaults::suite("group.a")->set("k", Value("group"));
  UserDefaults::privateSuite("secrets")->set("k", Value("private"));
  EXPECT_EQ(UserDefaults::standard()->string("k"), "standard");
  EXPECT_EQ(UserDefaults::suite("group.a")->string("k"), "group");
  EXPECT_EQ(UserDefaults::privateSuite("secrets")->string("k"), "private");
  // The same name gives "home/secrets/wombat/suites/secrets.plist" for the group and
  // "store/private/secrets.plist" for the private suite, so a group named like a private suite
  // cannot reach it.
  EXPECT_NE(UserDefaults::suite("secrets")->path(), UserDefaults::privateSuite("secrets")->path());
}

TEST_F(UserDefaultsTest, SuiteNamesAreReverseDnsOnly) {
  // The name with a NUL is given its length, 3, because a plain literal would end at the NUL and
  // become the valid name "a". The Cyrillic name consists of bytes outside ASCII, and 201 letters
  // are one more than the limit.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"group.com.example.app", true},
      {"A-b_c.9", true},
      {"x", true},
      {"", false},
      {"../etc", false},
      {"a/b", false},
      {"a..b", false},
      {"..", false},
      {".", false},
      {".hidden", false},
      {"a b", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"группа", false},
      {std::string(201, 'a'), false},
  };
  for (const auto& [name, valid] : cases) {
    // Both factories must agree with the check: a handle for a valid name, null for any other.
    EXPECT_EQ(UserDefaults::isValidSuiteName(name), valid) << name;
    EXPECT_EQ(UserDefaults::suite(name) != nullptr, valid) << name;
    EXPECT_EQ(UserDefaults::privateSuite(name) != nullptr, valid) << name;
  }
}

TEST_F(UserDefaultsTest, FilesArePrivateToTheUser) {
  auto defaults = UserDefaults::suite("group.modes");
  ASSERT_TRUE(defaults->set("k", Value("v")));
  EXPECT_EQ(mode(defaults->path()), 0600u);
  EXPECT_EQ(mode(defaults->path().parent_path()), 0700u);
  // This folder lies one level above "suites", so the check covers a parent made on the way and
  // not just the folder that holds the file.
  EXPECT_EQ(mode(UserDefaults::groupDirectory("group.modes")), 0700u);
  ASSERT_TRUE(UserDefaults::standard()->set("k", Value("v")));
  EXPECT_EQ(mode(dir_), 0700u);
  auto lockFile = defaults->path();
  // The += operator extends the file name itself, where / would add a further path level.
  lockFile += ".lock";
  EXPECT_EQ(mode(lockFile), 0600u);
}

// The host's folder is named by the host; an app group's folder by the group, whatever folder the
// host set for itself.
TEST_F(UserDefaultsTest, DefaultFoldersLieInXdgDataHomeUnderTheHostsAndTheGroupsNames) {
  // With the fixture's data home cleared the environment variable decides, while the host folder
  // set by the fixture stays in force until it is cleared further down.
  UserDefaults::setDataHome({});
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Copied at once, since the pointer from getenv() may no longer be good after setenv().
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  EXPECT_EQ(UserDefaults::directory(), dir_);
  // The group's name appears twice, as the folder and as the file, and "store" does not appear,
  // although setDirectory() is still in effect.
  EXPECT_EQ(UserDefaults::suite("group.a")->path(), root_ / "group.a" / "wombat" / "suites" / "group.a.plist");
  UserDefaults::setDirectory({});
  EXPECT_EQ(UserDefaults::directory(), root_ / hostFolderName() / "wombat");
  // Two steps up remove "credentials.plist" and then "private", leaving the host's folder.
  EXPECT_EQ(UserDefaults::privateSuite("credentials")->path().parent_path().parent_path(),
            root_ / hostFolderName() / "wombat");
  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_NE(UserDefaults::directory(), std::filesystem::path("relative/path") / hostFolderName() / "wombat");
  if (previous) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

// Without XDG_DATA_HOME (or with a relative one) the data home lies in the user's home: $HOME
// when it is absolute, else the account's home in the password database; never in a folder
// relative to the current one.
TEST_F(UserDefaultsTest, TheDataHomeComesFromTheEnvironmentOrTheAccountNeverFromTheCurrentFolder) {
  UserDefaults::setDirectory({});
  UserDefaults::setDataHome({});
  // The account's home is looked up independently of HOME, as the expected result wherever the
  // variables give no absolute path.
  const passwd* account = ::getpwuid(::geteuid());
  ASSERT_NE(account, nullptr);
  const std::filesystem::path accountData = std::filesystem::path(account->pw_dir) / ".local" / "share";
  const std::filesystem::path home = root_ / "h";
  const std::string data = (root_ / "data").string();
  // Null and "" are separate cases, unset against set but empty, and both must lead to the next
  // source. When both variables are absolute, the data home wins over the home folder.
  const struct {
    const char* dataHome;  // null: unset
    const char* home;
    std::filesystem::path expected;
  } cases[] = {
      {nullptr, nullptr, accountData},
      {"", "", accountData},
      {"relative/data", nullptr, accountData},
      {nullptr, "relative-home", accountData},
      {nullptr, home.c_str(), home / ".local" / "share"},
      {"relative/data", home.c_str(), home / ".local" / "share"},
      {data.c_str(), home.c_str(), root_ / "data"},
  };
  // The text alone cannot tell an unset variable from an empty one, so two flags record that as
  // well, and the end of the test unsets what was unset before.
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const bool hadHome = std::getenv("HOME") != nullptr;
  const bool hadData = std::getenv("XDG_DATA_HOME") != nullptr;
  const auto put = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  for (const auto& c : cases) {
    put("XDG_DATA_HOME", c.dataHome);
    put("HOME", c.home);
    SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.dataHome ? c.dataHome : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(UserDefaults::dataHome(), c.expected);
    // Host and group folders must follow the same data home, so both are checked for each pair of
    // variables.
    EXPECT_EQ(UserDefaults::directory(), c.expected / hostFolderName() / "wombat");
    EXPECT_EQ(UserDefaults::groupDirectory("group.a"), c.expected / "group.a" / "wombat");
  }
  put("HOME", hadHome ? savedHome.c_str() : nullptr);
  put("XDG_DATA_HOME", hadData ? savedData.c_str() : nullptr);
}

// A suite whose file has no absolute path (no data home was found) is neither read nor written,
// so nothing lands in the current folder.
TEST_F(UserDefaultsTest, ASuiteWithoutAnAbsolutePathStoresNothing) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current folder is moved into the temporary root, so a stray relative file would land where
  // the checks below look and where TearDown() removes it.
  std::filesystem::current_path(root_);
  UserDefaults::setDirectory("relative");
  EXPECT_FALSE(UserDefaults::standard()->set("k", Value("v")));
  EXPECT_FALSE(UserDefaults::privateSuite("credentials")->set("k", Value("v")));
  UserDefaults relative("standard.plist");
  EXPECT_FALSE(relative.set("k", Value("v")));
  EXPECT_FALSE(relative.value("k"));
  // Must come before TearDown(), which deletes the folder the process would otherwise still be
  // standing in.
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(root_ / "relative"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "standard.plist"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "standard.plist.lock"));
}

// A store folder is used only when, after following links, it is the user's own and neither
// group nor others may write to it; a missing one is made 0700. A refused one is left as it is.
TEST_F(UserDefaultsTest, StoreFoldersThatAreNotTheUsersOwnAreRefused) {
  // Giving a folder to another user takes root, so without it the cases with another owner are
  // left out.
  const bool root = ::geteuid() == 0;
  // Reading by others is accepted (0755), writing is not: 0770 carries the group's write bit and
  // 0703 that of others. The link cases repeat this for the folder a link leads to, whose mode and
  // owner are the ones that count.
  const struct {
    const char* what;
    unsigned mode;      // of the folder (or of where its link leads); 0: missing
    bool anotherOwner;  // given to another user (needs root)
    bool link;
    bool refused;
  } cases[] = {
      {"missing", 0, false, false, false},
      {"the user's own", 0700, false, false, false},
      {"the user's own, readable by others", 0755, false, false, false},
      {"writable by its group", 0770, false, false, true},
      {"writable by others", 0703, false, false, true},
      {"of another owner", 0700, true, false, true},
      {"a link to a folder of the user's own", 0700, false, true, false},
      {"a link to a folder writable by its group", 0770, false, true, true},
      {"a link to a folder of another owner", 0700, true, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.anotherOwner && !root) continue;
    // A new number for each case that runs gives it a folder of its own, so no mode, owner or
    // stored value carries over.
    const std::filesystem::path folder = root_ / ("case-" + std::to_string(++n));
    // For a link, `folder` is the link and `real` its target; otherwise the two are the same.
    // Modes and contents are checked on `real`.
    const std::filesystem::path real = c.link ? root_ / ("aside-" + std::to_string(n)) : folder;
    if (c.mode != 0) {
      // The mode is then set by chmod(), as the process's umask would take bits such as the
      // group's write bit from a new folder.
      std::filesystem::create_directories(real);
      ::chmod(real.c_str(), c.mode);
      if (c.anotherOwner) {
        ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
      }
    }
    if (c.link) std::filesystem::create_directory_symlink(real, folder);
    const auto fault = privateFolderFault(folder);
    EXPECT_EQ(fault.has_value(), c.refused) << fault.value_or("");
    if (fault) {
      // The message has to name the path that was passed in, which for a link is the link and not
      // its target.
      EXPECT_NE(fault->find(folder.string()), std::string::npos) << *fault;
    }
    UserDefaults::setDirectory(folder);
    EXPECT_EQ(UserDefaults::standard()->set("k", Value("v")), !c.refused);
    // After a refused write the read gives nothing, and after an accepted one it gives the value
    // just stored.
    EXPECT_EQ(UserDefaults::standard()->string("k"), c.refused ? std::nullopt : std::optional<std::string>("v"));
    if (c.refused) {
      // A refusal may leave neither a lock file nor a temporary file behind, and must not repair
      // the mode either.
      EXPECT_TRUE(std::filesystem::is_empty(real));
      EXPECT_EQ(mode(real), c.mode);
    }
    if (c.mode == 0) {
      EXPECT_EQ(mode(real), 0700u);
    }
  }
}

TEST_F(UserDefaultsTest, DamagedFileReadsEmptyAndIsKeptAside) {
  Dictionary good{{"dialogId", Value("7")}};
  // A real encoding is the starting point, so the truncated case is a proper list cut in half.
  const std::string valid = encodePropertyList(good).value();
  // Inputs with NUL bytes inside are built with an explicit length, since otherwise the text would
  // end at the first NUL. The two with another type at the top are well-formed lists, yet count as
  // damage because a suite has to be a dictionary.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"empty", ""},
      {"garbage", "\x01\x02not a property list"},
      {"binary header only", "bplist00"},
      {"array at top", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
      {"top-level string", "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>"},
      // libplist aborts the whole process on reading this key.
      {"binary key holding a NUL", bundle::test_support::binaryListWithNulInUtf16Key()},
      {"XML key holding a NUL",
       std::string("<plist version=\"1.0\"><dict><key>dia\0log</key><string>7</string></dict></plist>", 78)},
      {"binary cycle", std::string("bplist00\xa1\x00\x08\x00\x00\x00\x00\x00\x00\x01\x01"
                                   "\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00"
                                   "\x00\x00\x00\x00\x00\x00\x00\x0a",
                                   43)},
  };
  for (const auto& [name, bytes] : cases) {
    auto defaults = UserDefaults::standard();
    writeBytes(defaults->path(), bytes);
    auto corrupt = defaults->path();
    corrupt += ".corrupt";
    // Removes the copy set aside in the round before, so that the one found below must come from
    // this input.
    std::filesystem::remove(corrupt);

    // This first read meets the damaged file and moves it aside; the read after it finds no file
    // at all and must be empty too.
    EXPECT_FALSE(defaults->value("dialogId")) << name;
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty()) << name;
    EXPECT_TRUE(std::filesystem::exists(corrupt)) << name;
    // The copy must match byte for byte, so that nothing of the user's data is lost by setting it
    // aside.
    EXPECT_EQ(readBytes(corrupt), bytes) << name;
    ASSERT_TRUE(defaults->set("dialogId", Value("8"))) << name;
    EXPECT_EQ(defaults->string("dialogId"), "8") << name;
  }
}

TEST_F(UserDefaultsTest, StoringTheValueAlreadyThereLeavesTheFileAlone) {
  auto defaults = UserDefaults::standard();
  // A rewrite renames a new file over the old one, which changes the inode number. An unchanged
  // number therefore shows that no rewrite took place, without relying on the resolution of file
  // times.
  const auto inode = [&] {
    struct stat info {};
    ::stat(defaults->path().c_str(), &info);
    return info.st_ino;
  };
  ASSERT_TRUE(defaults->set("token", Value("a")));
  const auto written = inode();
  ASSERT_TRUE(defaults->set("token", Value("a")));
  EXPECT_EQ(inode(), written);
  ASSERT_TRUE(defaults->set("token", Value("b")));
  EXPECT_NE(inode(), written);
  EXPECT_EQ(defaults->string("token"), "b");
}

TEST_F(UserDefaultsTest, TextsAndKeysHoldingANulAreRefusedNotCut) {
  auto defaults = UserDefaults::standard();
  ASSERT_TRUE(defaults->set("kept", Value("1")));
  // The length is passed so that all three bytes, including the NUL, are in the string.
  const std::string withNul("a\0b", 3);
  EXPECT_FALSE(defaults->set("key", Value(withNul)));
  EXPECT_FALSE(defaults->set(withNul, Value("x")));
  // The offending key sits in a dictionary inside an array, so a check of the top level alone
  // would miss it.
  EXPECT_FALSE(defaults->set("list", Value(Array{Value(Dictionary{{withNul, Value(1)}})})));
  // Three refused writes must leave the earlier entry as it was and add no shortened key such as
  // "a".
  EXPECT_EQ(defaults->dictionaryRepresentation(), (Dictionary{{"kept", Value("1")}}));
}

// Entries that are no regular file: a FIFO used to hang the caller for ever, a link or an
// unreadable file left the suite unwritable for good.
TEST_F(UserDefaultsTest, WrongEntriesAtTheFileOrLockPathAreMovedAside) {
  struct Case {
    const char* name;
    const char* suffix;  // "" for the data file, ".lock" for the lock file
    std::function<void(const std::filesystem::path&)> make;
  };
  // Does not exist, so the links dangle, and it must still not exist at the end: a write that
  // followed a link would create it.
  const std::filesystem::path target = root_ / "elsewhere";
  // The folder put in place of the file has a child, so a plain rmdir() would not get rid of it.
  const Case cases[] = {
      {"FIFO as file", "", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link as file", "", [&](const auto& p) { std::filesystem::create_symlink(target, p); }},
      {"folder as file", "", [](const auto& p) { std::filesystem::create_directories(p / "x"); }},
      {"unreadable file", "",
       [](const auto& p) {
         // Root can read a file of mode 0 all the same, but then finds "x", which is no property
         // list, so the suite reads as empty with either user.
         writeBytes(p, "x");
         ::chmod(p.c_str(), 0);
       }},
      {"FIFO as lock", ".lock", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link as lock", ".lock", [&](const auto& p) { std::filesystem::create_symlink(target, p); }},
      {"folder as lock", ".lock", [](const auto& p) { std::filesystem::create_directories(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    // The mode is set explicitly afterwards, because under a loose umask the folder would be
    // writable by its group and refused for that reason.
    std::filesystem::create_directories(dir_);
    ::chmod(dir_.c_str(), 0700);
    auto defaults = UserDefaults::standard();
    std::filesystem::path entry = defaults->path();
    entry += c.suffix;
    c.make(entry);
    EXPECT_FALSE(defaults->value("k"));
    // The write has to succeed in the same place, so the unsuitable entry must be out of the way
    // by then, whether the read moved it or the write does.
    ASSERT_TRUE(defaults->set("k", Value("v")));
    EXPECT_EQ(defaults->string("k"), "v");
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

TEST_F(UserDefaultsTest, TemporaryFilesOfDeadWritersAreRemovedWhenASuiteOpens) {
  auto defaults = UserDefaults::privateSuite("stale.test");
  std::filesystem::create_directories(defaults->path().parent_path());
  // Left by writers of this suite that are gone, whatever their process ids now name: a pid past
  // the kernel's limit, and this very process's (a pid taken again by a later process).
  const std::string gone = defaults->path().string() + ".tmp.99999999.0";
  const std::string reused = defaults->path().string() + ".tmp." + std::to_string(::getpid()) + ".77";
  // This belongs to another file, "stale.test.plistx", and the next has no process id after
  // ".tmp.", so both must survive a cleanup that matches names too loosely.
  const std::string other = defaults->path().string() + "x.tmp.99999999.0";
  const std::string unlike = defaults->path().string() + ".tmp.notapid";
  for (const auto& file : {gone, reused, other, unlike}) writeBytes(file, "secret");
  // A mere read triggers the removal; no write is needed.
  EXPECT_FALSE(defaults->value("token"));
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::exists(reused));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::exists(unlike));
}

// Writers in processes of their own, each writing 4 MB a time so that it can be caught between
// making its temporary file and renaming it.
class SuiteWriterTest : public UserDefaultsTest {
 protected:
  static constexpr const char* kSuite = "group.writers";

  std::filesystem::path suiteFile() const { return UserDefaults::suite(kSuite)->path(); }

  // The temporary files of the suite that process `pid` made.
  std::vector<std::filesystem::path> temporariesOf(int pid) const {
    // The closing dot keeps process 12 from matching the files of process 123.
    const std::string prefix = suiteFile().filename().string() + ".tmp." + std::to_string(pid) + ".";
    std::vector<std::filesystem::path> found;
    // With the error code, a folder the writer has not made yet gives an empty listing here and
    // not an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(suiteFile().parent_path(), error)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    return found;
  }

  // A writer stopped by `signal` (SIGKILL or SIGSTOP) while its temporary file exists: its pid,
  // neither reaped nor continued, and that file; pid -1 when no writer was caught.
  std::pair<int, std::filesystem::path> catchWriterInItsWrite(int signal) {
    const std::string helper = std::string(WOMBAT_BINARY_DIR) + "/defaults_helper_main";
    // Catching the writer is a matter of timing, so there are up to 20 tries with a new writer,
    // each limited to 20 seconds.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int pid = spawnHelper({helper, (root_ / "home").string(), kSuite, "ids", "w", "-1", "4000000"});
      if (pid <= 0) break;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < deadline) {
        // Polls without sleeping, since the temporary file exists for a short time and a pause
        // could miss it.
        if (temporariesOf(pid).empty()) continue;
        ::kill(pid, signal);
        // Once it has died or stopped, nothing of it moves any more.
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid), &info, (signal == SIGSTOP ? WSTOPPED : WEXITED) | WNOWAIT);
        // For a stop signal, waits until /proc shows the process as stopped. The wait above used
        // WNOWAIT, so the caller can still reap the process.
        while (signal == SIGSTOP && processState(pid) != 'T') {
        }
        // Looks a second time, because the rename may have happened between the sighting and the
        // signal.
        if (auto left = temporariesOf(pid); !left.empty()) return {pid, left.front()};
        // A killed writer cannot go on, so this try is over: it is reaped below and a new writer
        // is started.
        if (signal != SIGSTOP) break;
        ::kill(pid, SIGCONT);  // caught after its rename: let it go on to its next write
      }
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    return {-1, {}};
  }

  // The state letter of process `pid` in /proc ('T' stopped, 'Z' dead but not reaped).
  static char processState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line has the form "123 (name) T ...", and the name may itself hold spaces or brackets,
    // so the last ')' is the one to count from; the state letter comes two characters later. A
    // process that is gone gives an empty line and '?'.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
  }

  // Whether process `pid` waits for a file lock (the kernel lists a waiter with "->").
  static bool waitsForALock(int pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
      std::istringstream fields(line);
      std::string number, arrow, kind, advisory, mode, owner;
      // A waiter's line reads "1: -> POSIX ADVISORY WRITE 123". A holder's line has no arrow, so
      // its "POSIX" lands in `arrow` and the comparison below rejects it.
      fields >> number >> arrow >> kind >> advisory >> mode >> owner;
      if (arrow == "->" && owner == std::to_string(pid)) return true;
    }
    return false;
  }

  // Returns the process id without waiting for the process, so a test can look at it while it is
  // blocked on the lock.
  int openInANewProcess() {
    return spawnHelper(
        {std::string(WOMBAT_BINARY_DIR) + "/defaults_helper_main", (root_ / "home").string(), kSuite, "ids", "o", "0"});
  }
};

TEST_F(SuiteWriterTest, TheTemporaryFileOfAKilledWriterIsGoneOnceANewProcessOpensTheSuite) {
  // Until it is reaped, a dead process keeps its id, so a cleanup that asked whether the id still
  // exists would take the writer for alive and leave its file. Both states must give the same
  // result.
  for (const bool reaped : {false, true}) {
    SCOPED_TRACE(reaped ? "the writer reaped" : "the writer not reaped yet (its pid still taken)");
    auto [writer, temporary] = catchWriterInItsWrite(SIGKILL);
    ASSERT_GT(writer, 0) << "no writer was caught in its write";
    if (reaped) ::waitpid(writer, nullptr, 0);
    ASSERT_TRUE(helperSucceeded(openInANewProcess()));
    EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
    // Reaps the writer in the round that left it unreaped, so that no dead process outlasts the
    // test.
    if (!reaped) ::waitpid(writer, nullptr, 0);
    // What the writer left is a whole file or none: nothing was taken for damage.
    EXPECT_FALSE(std::filesystem::exists(suiteFile().string() + ".corrupt"));
  }
}

TEST_F(SuiteWriterTest, TheTemporaryFileOfALiveWriterStays) {
  auto [writer, temporary] = catchWriterInItsWrite(SIGSTOP);
  ASSERT_GT(writer, 0) << "no writer was caught in its write";
  // The stopped writer holds the suite's lock: a new process opening the suite waits for it.
  const int opener = openInANewProcess();
  ASSERT_GT(opener, 0);
  // The opener needs time to start and reach the lock; the deadline ends the loop if it never
  // does, and the check after it then fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!waitsForALock(opener) && std::chrono::steady_clock::now() < deadline) {
  }
  EXPECT_TRUE(waitsForALock(opener));
  // The opener must not remove temporary files before it holds the lock, since this one is still
  // in use.
  EXPECT_TRUE(std::filesystem::exists(temporary));
  // With WNOHANG a result of 0 means the opener is still running, so it has not gone past the
  // lock.
  EXPECT_EQ(::waitpid(opener, nullptr, WNOHANG), 0);
  // Let go, the writer renames its file and the opener goes on.
  ::kill(writer, SIGCONT);
  // The opener can finish only once the continued writer has released the lock, so its success
  // shows that the wait ended normally.
  EXPECT_TRUE(helperSucceeded(opener));
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
}

TEST_F(UserDefaultsTest, AStoreFolderOthersCanWriteIsRefused) {
  std::filesystem::create_directories(dir_);
  ::chmod(dir_.c_str(), 0777);
  auto defaults = UserDefaults::standard();
  EXPECT_FALSE(defaults->set("k", Value("v")));
  // The folder keeps its mode: it is refused, not tightened.
  EXPECT_EQ(mode(dir_), 0777u);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));

  // The checks above need no special rights and have already run; the skip concerns the part
  // below.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give the folder to another user";
  ASSERT_EQ(::chown(dir_.c_str(), 12345, 12345), 0);
  ::chmod(dir_.c_str(), 0777);
  // As root the system itself would allow this write, so the refusal has to come from the store's
  // own check of owner and mode.
  EXPECT_FALSE(defaults->set("k", Value("w")));
  EXPECT_FALSE(defaults->value("k"));
  EXPECT_EQ(mode(dir_), 0777u);
}

// The 2000 arrays are opened and closed in balance, so depth is the one thing wrong with the list.
// Code that recursed once per level without a limit could run out of stack on such input.
TEST_F(UserDefaultsTest, DeepNestingIsTreatedAsDamage) {
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>";
  for (int i = 0; i < 2000; ++i) xml += "<array>";
  for (int i = 0; i < 2000; ++i) xml += "</array>";
  xml += "</dict></plist>";
  auto defaults = UserDefaults::standard();
  writeBytes(defaults->path(), xml);
  EXPECT_FALSE(defaults->value("k"));
}

TEST_F(UserDefaultsTest, TwoProcessesAddingToOneSuiteLoseNothing) {
  const std::string helper = std::string(WOMBAT_BINARY_DIR) + "/defaults_helper_main";
  // Three writers, this process and two helpers, add 150 entries each, so 450 are expected.
  constexpr int kPerWriter = 150;
  const std::string count = std::to_string(kPerWriter);
  int first = spawnHelper({helper, (root_ / "home").string(), "group.shared", "notificationList", "a", count});
  int second = spawnHelper({helper, (root_ / "home").string(), "group.shared", "notificationList", "b", count});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  // This process writes as well, and reads in between, while the helpers run.
  auto suite = UserDefaults::suite("group.shared");
  for (int i = 0; i < kPerWriter; ++i) {
    // Finding the list, appending and storing happen in one update(), under one lock. With value()
    // followed by set(), a helper could append in between and its entry would be overwritten.
    ASSERT_TRUE(suite->update([&](Dictionary& content) {
      Array ids;
      // The first writer finds no list, and `ids` then starts out empty.
      if (auto it = content.find("notificationList"); it != content.end() && it->second.asArray()) {
        ids = *it->second.asArray();
      }
      // Appended, as GCC 12 misreports an overlap in "x" + text (GCC bug 105329).
      ids.emplace_back(std::string("c").append(std::to_string(i)));
      content.insert_or_assign("notificationList", Value(std::move(ids)));
      return true;
    }));
    // The result is ignored: the read is there to meet the helpers' renames, and any half-written
    // file it took for damage would show up in the last check.
    suite->array("notificationList");
  }
  // Both helpers must have finished before the final count, or entries still to come would look
  // lost.
  for (int pid : {first, second}) ASSERT_TRUE(helperSucceeded(pid));
  std::optional<std::vector<std::string>> ids = suite->value("notificationList")->asStringArray();
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->size(), 3u * kPerWriter);
  // The size alone could hide a lost entry behind a doubled one; 450 distinct texts rule that out.
  std::set<std::string> unique(ids->begin(), ids->end());
  EXPECT_EQ(unique.size(), 3u * kPerWriter);
  EXPECT_TRUE(unique.count("a0") && unique.count("b149") && unique.count("c149"));
  auto corrupt = suite->path();
  corrupt += ".corrupt";
  EXPECT_FALSE(std::filesystem::exists(corrupt));
}

}  // namespace
}  // namespace wombat::storage

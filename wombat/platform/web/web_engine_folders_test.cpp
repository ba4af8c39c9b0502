#include "wombat/platform/web/web_engine_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "wombat/platform/storage/host_folder.h"
#include "wombat/platform/storage/user_defaults.h"

namespace wombat::web {
namespace {

/// Sets an environment variable (none: unset) and puts back what it was when it goes.
class ScopedVariable {
 public:
  explicit ScopedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedVariable() { set(saved_ ? saved_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  void set(const char* value) const {
    if (value) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Without a usable HOME or XDG_*_HOME the web engine's folders lie in the account's home from
// the password database, never in folders relative to the current one.
TEST(WebEngineFoldersTest, TheFoldersComeFromTheEnvironmentOrTheAccountNeverFromTheCurrentFolder) {
  const ScopedVariable home("HOME");
  const ScopedVariable dataHome("XDG_DATA_HOME");
  const ScopedVariable cacheHome("XDG_CACHE_HOME");
  const passwd* account = ::getpwuid(::geteuid());
  ASSERT_NE(account, nullptr);
  const std::filesystem::path accountHome = account->pw_dir;
  const std::filesystem::path host = std::filesystem::path(storage::hostFolderName()) / "wombat";
  const struct {
    const char* home;  // null: unset
    const char* dataHome;
    const char* cacheHome;
    std::filesystem::path data;
    std::filesystem::path cache;
  } cases[] = {
      {nullptr, nullptr, nullptr, accountHome / ".local/share" / host / "webkit",
       accountHome / ".cache" / host / "webkit"},
      {"", "relative/data", "relative/cache", accountHome / ".local/share" / host / "webkit",
       accountHome / ".cache" / host / "webkit"},
      {"/h", nullptr, nullptr, "/h/.local/share" / host / "webkit", "/h/.cache" / host / "webkit"},
      {"/h", "/d", "/c", "/d" / host / "webkit", "/c" / host / "webkit"},
  };
  for (const auto& c : cases) {
    home.set(c.home);
    dataHome.set(c.dataHome);
    cacheHome.set(c.cacheHome);
    const WebEngineFolders folders = webEngineFolders();
    EXPECT_EQ(folders.data, c.data) << (c.home ? c.home : "(no HOME)");
    EXPECT_EQ(folders.cache, c.cache) << (c.home ? c.home : "(no HOME)");
  }
}

}  // namespace
}  // namespace wombat::web

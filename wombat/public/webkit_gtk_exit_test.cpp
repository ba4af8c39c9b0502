// A GTK host's ways of ending, each in a process of its own (gtk_exit_helper_main) on the test's
// Xvfb, with GLib's criticals fatal: each must exit 0 with nothing on stderr. (Named with the
// WebKit suites so that it runs with them under Xvfb.)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/temporary_bundle.h"

namespace wombat {
namespace {

// How one helper run ended; `status` stays -1 until `endIn` fills it, so an unfilled value cannot
// pass for a clean exit.
struct Ending {
  int status = -1;
  std::string out;
  std::string err;
};

class GtkHostExitTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The helper runs in another process and is handed only the bundle's folder, so the service's
  // addresses reach it through this Info.plist.
  void SetUp() override {
    service.start();
    bundle.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                          service.socketUrl() + "</string><key>widgetUrl</key><string>" + service.widgetBaseUrl() +
                          "</string>");
  }

  // Runs the helper through the shell and blocks until it ends. Its two streams go to files in
  // `scratch`, which are read back only after the process is gone.
  Ending endIn(const std::string& way) {
    const std::filesystem::path out = scratch.directory() / "out.txt";
    const std::filesystem::path err = scratch.directory() / "err.txt";
    // The leak checker's list of the suppressions it used is no fault of the program's.
    const char* leakOptions = std::getenv("LSAN_OPTIONS");
    // The assignments before the program's name hold for this one command. Options already in
    // LSAN_OPTIONS are kept in front: "a=1" becomes "a=1:print_suppressions=0".
    std::string command = "G_DEBUG=fatal-criticals LSAN_OPTIONS=" +
                          quoted(std::string(leakOptions ? leakOptions : "") + ":print_suppressions=0") + " " +
                          quoted(std::string(WOMBAT_BINARY_DIR) + "/gtk_exit_helper_main");
    for (const std::string& arg : {way, bundle.directory().string(), (scratch.directory() / "data").string(),
                                   service.config().apiKey, service.config().userAuthKey}) {
      command += " " + quoted(arg);
    }
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int wait = std::system(command.c_str());
    Ending ending;
    // A normal exit gives its code, a signal gives 128 plus its number: signal 5 reads as 133, the
    // same figure a shell reports when it outlives the killed program.
    ending.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    ending.out = contentsOf(out);
    ending.err = contentsOf(err);
    return ending;
  }

  // Keeps spaces and `$` from the shell; `text` must hold no single quote itself, as none is
  // escaped.
  static std::string quoted(const std::string& text) { return "'" + text + "'"; }
  static std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  local_service::LocalService service;
  bundle::TemporaryBundle bundle;
  bundle::TemporaryBundle scratch;
};

TEST_P(GtkHostExitTest, EndsCleanly) {
  const Ending ending = endIn(GetParam());
  EXPECT_EQ(ending.status, 0) << ending.out;
  EXPECT_EQ(ending.err, "");
  // Exit code 0 alone would not show that the run got as far as printing "ended".
  EXPECT_NE(ending.out.find("ended"), std::string::npos) << ending.out;
}

INSTANTIATE_TEST_SUITE_P(EachWay, GtkHostExitTest,
                         ::testing::Values("destroy-with-chat-open", "destroy-with-chat-closed", "detach-then-destroy",
                                           "quit-in-chat-handler", "destroy-in-chat-handler", "attach-again"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // GoogleTest allows no dashes in a parameter's name, so "attach-again"
                           // runs as "attachagain".
                           std::string name;
                           for (const char* c = info.param; *c; ++c) {
                             if (*c != '-') name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace wombat

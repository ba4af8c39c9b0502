// A widget page whose web process is killed (kill -9), in the real engine under Xvfb
// (scripts/run-with-xvfb.sh): the page comes back by itself once; a second death within the
// minute leaves the connection error.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "wombat/state/current_state_repository.h"
#include "wombat/webscreens/pages/message_list_web_view.h"
#include "wombat/webscreens/pages/webkit_page_test_support.h"

namespace wombat {
namespace {

// One line of /proc/<pid>/stat: what the test needs of a process.
struct ProcessEntry {
  pid_t parent = 0;
  char state = 0;
  std::string name;
};

std::map<pid_t, ProcessEntry> runningProcesses() {
  std::map<pid_t, ProcessEntry> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "<pid> (<name>) <state> <parent pid> ...": the name may hold blanks and parentheses.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    ProcessEntry process;
    process.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    rest >> process.state >> process.parent;
    processes[static_cast<pid_t>(std::stol(id))] = process;
  }
  return processes;
}

// The live web processes that this program started (directly, or through a sandbox launcher).
std::vector<pid_t> webProcessesOfThisProgram() {
  const auto processes = runningProcesses();
  std::vector<pid_t> found;
  for (const auto& [pid, process] : processes) {
    if (process.name != "WebKitWebProces" || process.state == 'Z') continue;
    pid_t ancestor = process.parent;
    for (int depth = 0; depth < 4 && ancestor > 1 && ancestor != ::getpid(); ++depth) {
      auto up = processes.find(ancestor);
      ancestor = up == processes.end() ? 0 : up->second.parent;
    }
    if (ancestor == ::getpid()) found.push_back(pid);
  }
  return found;
}

struct WebKitPageCrashTest : ::testing::Test, webkittest::WebKitScreenFixture {
  // Kills every web process of the program as a crash would; false when there was none.
  static bool killWebProcesses() {
    const std::vector<pid_t> processes = webProcessesOfThisProgram();
    for (pid_t pid : processes) ::kill(pid, SIGKILL);
    return !processes.empty();
  }
};

TEST_F(WebKitPageCrashTest, AKilledPageComesBackOnceAndASecondDeathWithinAMinuteShowsTheError) {
  ASSERT_TRUE(web::WebKitWebEngine::isAvailable()) << "no display: run under scripts/run-with-xvfb.sh";
  rx::DisposeBag bag;
  std::vector<NavigationViewState> states;
  repositories.currentState->state()
      .subscribe([&](const NavigationViewState& state) { states.push_back(state); })
      .disposed(bag);
  const auto connectErrors = [&] {
    return std::count(states.begin(), states.end(), NavigationViewState::connectError());
  };
  auto view = MessageListWebView::make(nullptr, environment);
  int finishes = 0;
  view->didFinishLoad().subscribe([&](bool loaded) { finishes += loaded ? 1 : 0; }).disposed(bag);
  view->loadPage();
  ASSERT_TRUE(waitFor([&] { return finishes == 1; }));
  EXPECT_EQ(evaluate(view->engine(), "1 + 1"), "2");

  ASSERT_TRUE(killWebProcesses());
  ASSERT_TRUE(waitFor([&] { return finishes == 2 || connectErrors() > 0; }));
  EXPECT_EQ(finishes, 2);
  // Scripts reach the new page: the stand-in's page script is there again.
  EXPECT_EQ(waitForPageValue(view->engine(), "typeof standIn", "\"object\""), "\"object\"");
  EXPECT_EQ(evaluate(view->engine(), "2 + 2"), "4");
  EXPECT_EQ(connectErrors(), 0);

  ASSERT_TRUE(killWebProcesses());
  ASSERT_TRUE(waitFor([&] { return connectErrors() > 0; }));
  EXPECT_EQ(connectErrors(), 1);
  EXPECT_EQ(finishes, 2);
}

}  // namespace
}  // namespace wombat

// The open chat page (page presenter, page diff and the headless engine's script sandbox) as the
// dialog's list changes: one new message into chats of growing length, and opening a long chat.
// The chats hold varied messages (the user and two operators in turns, bodies of every length).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/chat_page_setup.h"
#include "wombat/platform/runloop/main_queue.h"

extern char** environ;

namespace {

using namespace wombat;
using benchsupport::ChatPage;

/// The argument that makes the program open one chat page and report it, instead of benchmarking.
constexpr const char* kOpeningOption = "--open-chat-page=";

MessagePage history(std::size_t count) {
  MessagePage page;
  page.reserve(count);
  for (std::size_t i = 0; i < count; ++i) page.push_back(benchsupport::variedMessage(i));
  return page;
}

// One new message into an open chat of the given length: the repository publishes the list, the
// page presenter compares it with the page and the page runs the script. The chat is kept at its
// length: it grows by at most 1% (one message below 200) and is then set back to its history,
// with the timing paused, as is decoding the next messages. The engine keeps no log of its
// scripts, which is the test engine's work, not a page's.
void BM_NewMessageIntoOpenChat(benchmark::State& state) {
  runloop::ScopedMainQueue scope;
  ChatPage page;
  page.engine->setKeepsRecords(false);
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::size_t growth = std::max<std::size_t>(1, length / 100);
  const MessagePage opened = history(length);
  MessagesRepository repository("12");
  repository.addPage(opened);
  page.follow(repository);
  MessagePage arriving;
  std::size_t next = length;
  std::size_t largest = 0;
  for (auto _ : state) {
    if (arriving.empty()) {
      state.PauseTiming();
      if (repository.messages().value().size() != length) {
        // The page compares the history given whole with what it shows and drops the new ones.
        repository.clear();
        repository.addPage(opened);
        if (page.presenter->displayedMessages.size() != length) {
          state.SkipWithError("the page was not set back to its history");
          break;
        }
      }
      for (std::size_t i = 0; i < growth; ++i) arriving.push_back(benchsupport::variedMessage(next++));
      std::reverse(arriving.begin(), arriving.end());
      state.ResumeTiming();
    }
    repository.merge(arriving.back());
    arriving.pop_back();
    largest = std::max(largest, page.presenter->displayedMessages.size());
  }
  state.counters["largest_shown"] = static_cast<double>(largest);
  page.subscription.dispose();
}
BENCHMARK(BM_NewMessageIntoOpenChat)->Arg(10)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

/// What one opening in a process of its own measured.
struct Opening {
  double seconds = 0;
  double processGrowthMB = 0;  // peak resident growth of the process during the opening
  double libraryHeapMB = 0;    // malloc heap the library keeps for the open page
  double shown = 0;
};

/// Opens the chat page on `length` messages in this process, which does nothing else, and prints
/// the figures on one line.
int openOneChatPage(std::size_t length) {
  runloop::ScopedMainQueue scope;
  MessagesRepository repository("12");
  repository.addPage(history(length));
  ChatPage page;
  // The engine runs every script but keeps no log of them: a log of a long chat's messages as
  // JSON text is the test engine's, not a page's.
  page.engine->setKeepsRecords(false);
  benchsupport::resetPeak();
  const long before = benchsupport::residentBytes();
  const std::size_t heapBefore = benchsupport::heapInUseBytes();
  const auto started = std::chrono::steady_clock::now();
  page.follow(repository);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const long peak = benchsupport::residentBytes("VmHWM:");
  const double heap = static_cast<double>(benchsupport::heapInUseBytes()) - static_cast<double>(heapBefore);
  std::printf("%.6f %.3f %.3f %zu\n", seconds, static_cast<double>(peak - before) / 1e6, heap / 1e6,
              page.presenter->displayedMessages.size());
  std::fflush(stdout);
  page.subscription.dispose();
  return 0;
}

/// Runs `openOneChatPage` in a new process of this program and reads its figures.
std::optional<Opening> openInOwnProcess(std::size_t length) {
  const auto program = std::filesystem::canonical("/proc/self/exe");
  int ends[2];
  if (pipe(ends) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::string option = kOpeningOption + std::to_string(length);
  std::string path = program.string();
  char* argv[] = {path.data(), option.data(), nullptr};
  pid_t child = -1;
  const bool spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  std::string output;
  char chunk[256];
  for (ssize_t got; spawned && (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
    output.append(chunk, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  if (spawned) waitpid(child, &status, 0);
  Opening opening;
  if (!spawned || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(output.c_str(), "%lf %lf %lf %lf", &opening.seconds, &opening.processGrowthMB, &opening.libraryHeapMB,
                  &opening.shown) != 4) {
    return std::nullopt;
  }
  return opening;
}

// Opening the chat page on a chat of the given length: every message converted, compared and
// given to the page in batches its script engine takes. Each opening runs in a new process that
// does only that, so its memory is not what earlier work left behind: the process's peak resident
// growth during the opening (the library's heap and JavaScriptCore's, which stands in for the page
// that WebKit keeps in its web process) beside the malloc heap the library keeps for the open page.
// The time is given as the fastest and slowest of the runs, with the machine's load at the start.
void BM_OpenChatPage(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  double loads[1] = {0};
  getloadavg(loads, 1);
  std::vector<Opening> openings;
  for (auto _ : state) {
    const auto opening = openInOwnProcess(length);
    if (!opening || opening->shown != static_cast<double>(length)) {
      state.SkipWithError("the opening did not show every message");
      return;
    }
    state.SetIterationTime(opening->seconds);
    openings.push_back(*opening);
  }
  auto figure = [&](double Opening::*member, bool largest) {
    double value = largest ? 0 : 1e300;
    for (const auto& opening : openings)
      value = largest ? std::max(value, opening.*member) : std::min(value, opening.*member);
    return value;
  };
  state.counters["fastest_s"] = figure(&Opening::seconds, false);
  state.counters["slowest_s"] = figure(&Opening::seconds, true);
  state.counters["process_growth_MB"] = figure(&Opening::processGrowthMB, true);
  state.counters["library_heap_MB"] = figure(&Opening::libraryHeapMB, true);
  state.counters["load_1min"] = loads[0];
}
BENCHMARK(BM_OpenChatPage)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]).rfind(kOpeningOption, 0) == 0) {
    return openOneChatPage(std::strtoul(argv[1] + std::string(kOpeningOption).size(), nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

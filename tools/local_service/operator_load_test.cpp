#include "tools/local_service/operator_load.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tools/local_service/service_config.h"

namespace wombat::local_service {
namespace {

using namespace std::chrono_literals;

/// The three numbers of a load message's body.
struct LoadStamp {
  long long number = -1;
  long long due = 0;
  long long written = 0;
};

LoadStamp stampOf(const std::string& body) {
  LoadStamp stamp;
  if (std::sscanf(body.c_str(), "load %lld %lld %lld", &stamp.number, &stamp.due, &stamp.written) < 2) return {};
  return stamp;
}

// A writer that takes 5 ms for each message of a load due every millisecond falls behind: the
// bodies still carry when each was due, a millisecond apart, and when it was written, later.
TEST(OperatorLoad, StampsEachMessageWhenItWasDueThoughTheWriterFallsBehind) {
  ServiceConfig config;
  ServiceWorld world(config);
  const auto user = world.addUser("load-user");
  const std::string dialogId = world.addDialog(user.id, "Hello! The load begins.", true);
  world.setFrameSink([](const std::string&, const Json&, const std::string&) { std::this_thread::sleep_for(5ms); });
  constexpr int kMessages = 20;
  {
    OperatorLoad load(world, dialogId, 1000, std::chrono::duration<double>(kMessages / 1000.0));
    load.start();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (world.dialog(dialogId)->messages.size() < kMessages + 1 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(1ms);
    }
  }
  const auto messages = world.dialog(dialogId)->messages;
  ASSERT_EQ(messages.size(), kMessages + 1u);
  std::vector<LoadStamp> stamps;
  for (std::size_t i = 1; i < messages.size(); ++i) stamps.push_back(stampOf(messages[i].body));
  for (int n = 0; n < kMessages; ++n) {
    SCOPED_TRACE(messages[static_cast<std::size_t>(n) + 1].body);
    EXPECT_EQ(stamps[static_cast<std::size_t>(n)].number, n);
    EXPECT_NEAR(stamps[static_cast<std::size_t>(n)].due - stamps[0].due, n * 1000, 1);
    EXPECT_GE(stamps[static_cast<std::size_t>(n)].written, stamps[static_cast<std::size_t>(n)].due);
  }
  // The last was written at least 5 ms a message after the first, though due 19 ms after it.
  EXPECT_GE(stamps.back().written - stamps.front().due, (kMessages - 1) * 5000);
}

}  // namespace
}  // namespace wombat::local_service

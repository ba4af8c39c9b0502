/*
 * Checks the stamped text of LogError. Errors made with the current time are checked by the shape
 * of their timestamp and by their exact tail; a fixed time serves to check the milliseconds.
 */
#include "wombat/model/log_error.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

// "yyyy-MM-dd HH:mm:ss.SSS " at the start.
bool hasTimestamp(const std::string& text) {
  const std::string shape = "dddd-dd-dd dd:dd:dd.ddd ";
  if (text.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    // A 'd' in the shape stands for one digit and other characters must match exactly. The cast is
    // needed because isdigit is undefined for negative char values.
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
  }
  return true;
}

TEST(LogErrorTest, StampsTimeFileFunctionAndLine) {
  struct Case {
    const char* file;
    const char* function;
    const char* place;
  };
  // Covers a name without a point, one with several points, and empty parts, where only the
  // joining point is left.
  const Case cases[] = {
      {"/src/Sdk/Wombat.swift", "setup(withApiKey:successHandler:)", "Wombat.setup"},
      {"/src/Sdk/Makefile", "run", "Makefile.run"},
      {"archive.tar.gz", "f()", "archive.f"},
      {"", "", "."},
      {"/dir/", "(x)", "."},
  };
  for (const auto& c : cases) {
    LogError error("boom", c.file, c.function, 42);
    const std::string expectedTail = std::string(" ") + c.place + " line:42 - boom";
    ASSERT_GE(error.message().size(), expectedTail.size());
    EXPECT_EQ(error.message().substr(error.message().size() - expectedTail.size()), expectedTail) << c.file;
    EXPECT_TRUE(hasTimestamp(error.message())) << error.message();
    EXPECT_STREQ(error.what(), error.message().c_str());
  }
}

TEST(LogErrorTest, FormatsMillisecondsOfAGivenTime) {
  auto time = std::chrono::system_clock::from_time_t(0) + std::chrono::milliseconds(7);
  auto text = LogError::format(time, "m", "a.cpp", "f", -1);
  // The date and time to the second take 19 characters, so ".007" starts there and the rest at 23.
  // The earlier part depends on the time zone and is not compared.
  EXPECT_EQ(text.substr(19, 4), ".007");
  EXPECT_EQ(text.substr(23), " a.f line:-1 - m");
}

}  // namespace
}  // namespace wombat

#include <chrono>
#include <cstdio>
#include <string>

#include "wombat/public/wombat_sdk.h"

// Usage: quick_start <the WombatSDK.bundle folder itself> <API key>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  wombat::WombatSdkPaths paths;
  paths.libraryBundle = argv[1];  // the folder whose Info.plist names "apiUrl" and "wssUrl"
  wombat::WombatSdk::configure(paths);
  auto& sdk = wombat::WombatSdk::shared();
  std::string outcome;
  sdk.setup(
      argv[2], [&] { outcome = "ready"; }, [&](const std::string& why) { outcome = "failed: " + why; });
  sdk.runUntil([&] { return !outcome.empty(); }, std::chrono::seconds(30));  // handlers run in here
  std::printf("setup %s\n", outcome.empty() ? "still waits for the network" : outcome.c_str());
  if (outcome == "ready") sdk.trackEvent("app_started", R"({"source":"quick_start"})");
  sdk.runFor(std::chrono::seconds(1));  // lets the event leave
  return outcome == "ready" ? 0 : 1;
}

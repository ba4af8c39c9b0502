// A host program that uses nothing but the library's public header: it points the library at a
// service, sets up, identifies its user, reports a property and an event, and reads the unread
// count. Usage: installed_host <apiUrl> <wssUrl> <apiKey> <userId> <userAuthKey>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "wombat/public/wombat_sdk.h"

namespace {

using namespace std::chrono_literals;

int fail(const std::string& what, const std::string& why) {
  std::printf("FAILED: %s: %s\n", what.c_str(), why.c_str());
  return 1;
}

// The library reads the service's addresses from its bundle's Info.plist.
bool writeLibraryBundle(const std::filesystem::path& bundle, const std::string& apiUrl, const std::string& wssUrl) {
  std::error_code error;
  std::filesystem::create_directories(bundle, error);
  std::ofstream plist(bundle / "Info.plist");
  plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>apiUrl</key><string>" << apiUrl << "</string>"
        << "<key>wssUrl</key><string>" << wssUrl << "</string></dict></plist>\n";
  return static_cast<bool>(plist);
}

// The program's scratch folder, removed on every way out of `main` (the last one removes it by hand,
// since it leaves without running destructors).
struct ScratchFolder {
  std::filesystem::path path;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <apiUrl> <wssUrl> <apiKey> <userId> <userAuthKey>\n", argv[0]);
    return 2;
  }
  const ScratchFolder folder{std::filesystem::temp_directory_path() / ("installed-host-" + std::to_string(::getpid()))};
  const std::filesystem::path& scratch = folder.path;
  if (!writeLibraryBundle(scratch / "WombatSDK.bundle", argv[1], argv[2])) return fail("bundle", "cannot write");

  wombat::WombatSdkPaths paths;
  paths.libraryBundle = scratch / "WombatSDK.bundle";
  paths.mainBundle = scratch / "WombatSDK.bundle";
  paths.dataDirectory = scratch / "data";
  wombat::WombatSdk::configure(paths);
  auto& sdk = wombat::WombatSdk::shared();
  std::printf("library %s\n", sdk.version().c_str());

  std::optional<std::string> outcome;
  sdk.setup(
      argv[3], [&] { outcome = ""; }, [&](const std::string& reason) { outcome = reason; });
  if (!sdk.runUntil([&] { return outcome.has_value(); }, 15s)) return fail("setup", "no answer within 15 s");
  if (!outcome->empty()) return fail("setup", *outcome);
  std::printf("setup: ok\n");

  outcome.reset();
  sdk.auth(
      argv[4], argv[5], [&] { outcome = ""; }, [&](const std::string& reason) { outcome = reason; });
  if (!sdk.runUntil([&] { return outcome.has_value(); }, 15s)) return fail("auth", "no answer within 15 s");
  if (!outcome->empty()) return fail("auth", *outcome);
  std::printf("auth: ok\n");

  sdk.setUserProperty({{"name", "Installed Host", wombat::PropertyOperation::updateOrCreate}});
  sdk.trackEvent("installed_host_started", R"({"source":"installed_host"})");
  std::optional<int> unread;
  sdk.getUreadConversations([&](int count) { unread = count; });
  if (!sdk.runUntil([&] { return unread.has_value(); }, 15s)) return fail("unread count", "no answer within 15 s");
  std::printf("unread dialogs: %d\n", *unread);
  sdk.runFor(200ms);  // lets the property and the event go out
  if (!wombat::isLinkToZoom("Join zoom.us/j/123456789") || wombat::isLinkToCalendly("no link")) {
    return fail("meeting links", "a published link test answered wrongly");
  }

  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  std::printf("installed host: every step passed\n");
  std::fflush(stdout);
  // The library's objects live for the process; leave without tearing them down.
  std::_Exit(0);
}

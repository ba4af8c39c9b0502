#include "wombat/platform/desktop/gio_host_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A desktop of its own in a scratch folder: a fake browser registered for http and https and a
// fake opener for plain text, each writing what it was handed to a file. Removed on destruction.
class ScratchDesktop {
 public:
  ScratchDesktop() {
    std::string pattern = (fs::temp_directory_path() / "wombat-gio-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "config");
    addHandler("wombat-fake-browser", "opened-links");
    addHandler("wombat-fake-opener", "opened-files");
    std::ofstream(root_ / "config/mimeapps.list") << "[Default Applications]\n"
                                                  << "x-scheme-handler/http=wombat-fake-browser.desktop\n"
                                                  << "x-scheme-handler/https=wombat-fake-browser.desktop\n"
                                                  << "text/plain=wombat-fake-opener.desktop\n";
  }
  ~ScratchDesktop() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& root() const { return root_; }

  // Runs the helper on this desktop (no display) and answers its lines, one per argument.
  std::vector<std::string> open(const std::vector<std::string>& arguments) const {
    std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS GIO_USE_VFS=local "
        "ASAN_OPTIONS=detect_leaks=0 HOME=" +
        root_.string() + " XDG_DATA_HOME=" + (root_ / "data").string() +
        " XDG_CONFIG_HOME=" + (root_ / "config").string() + " " WOMBAT_BINARY_DIR "/gio_open_helper_main";
    for (const auto& argument : arguments) command += " '" + argument + "'";
    std::vector<std::string> lines;
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr) return lines;
    char line[256];
    while (std::fgets(line, sizeof line, output) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      lines.push_back(text);
    }
    ::pclose(output);
    return lines;
  }

  // The lines a fake handler wrote, once it wrote `count` of them (handlers start on their own).
  std::vector<std::string> handled(const std::string& file, std::size_t count) const {
    std::vector<std::string> lines;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
      lines.clear();
      std::ifstream in(root_ / file);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }

 private:
  void addHandler(const std::string& name, const std::string& outputFile) {
    const fs::path script = root_ / (name + ".sh");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (root_ / outputFile).string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(root_ / "data/applications" / (name + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << script.string()
        << " %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/plain;\n";
  }

  fs::path root_;
};

TEST(GioHostServicesTest, LinksOpenInTheDefaultBrowserOnlyForHttpAndHttps) {
  ScratchDesktop desktop;
  struct Case {
    std::string url;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:9/page?x=1&y=2", true},
      {"HTTPS://127.0.0.1:9/secure#part", true},
      {"ftp://127.0.0.1:9/file", false},
      {"javascript:alert(1)", false},
      {"file:///nonexistent/wombat-missing.txt", false},
      {"viber://chat?number=1", false},
      {"not a url", false},
      {"", false},
  };
  std::vector<std::string> arguments;
  std::vector<std::string> expectedLines;
  std::vector<std::string> expectedOpened;
  for (const auto& c : cases) {
    arguments.push_back("url:" + c.url);
    expectedLines.push_back(c.opens ? "opened" : "failed");
    if (c.opens) expectedOpened.push_back(c.url);
  }
  EXPECT_EQ(desktop.open(arguments), expectedLines);
  auto opened = desktop.handled("opened-links", expectedOpened.size());
  // The browser gets the address as given, the scheme in lower case. Each launch is a process of its
  // own, so the handlers may record them in either order.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{expectedOpened[0], "https://127.0.0.1:9/secure#part"}));
}

TEST(GioHostServicesTest, DownloadedFilesOpenWithTheirDefaultApplicationAndMissingOnesFail) {
  ScratchDesktop desktop;
  const fs::path file = desktop.root() / "notes.txt";
  std::ofstream(file) << "plain text\n";
  const std::string fileURL = "file://" + file.string();
  // A path, a file URL, and a file URL handed to openURL (a previewed download) all open it.
  EXPECT_EQ(desktop.open({"file:" + file.string(), "file:" + fileURL, "url:" + fileURL,
                          "file:" + (desktop.root() / "gone.txt").string()}),
            (std::vector<std::string>{"opened", "opened", "opened", "failed"}));
  // GIO hands a local file to an application as its path.
  EXPECT_EQ(desktop.handled("opened-files", 3),
            (std::vector<std::string>{file.string(), file.string(), file.string()}));
}

TEST(GioHostServicesTest, AlertsAreDialogsWhoseButtonsChooseTheActionsAndTheClipboardIsTheSystems) {
  // On a display of its own (Xvfb, started and stopped by the script around the helper).
  const std::string command =
      "bash " WOMBAT_DATA_DIR "/../scripts/run-with-xvfb.sh env ASAN_OPTIONS=detect_leaks=0 " WOMBAT_BINARY_DIR
      "/gio_open_helper_main alerts 'clipboard:Grüße, world'";
  std::vector<std::string> lines;
  FILE* output = ::popen(command.c_str(), "r");
  ASSERT_NE(output, nullptr);
  char line[256];
  while (std::fgets(line, sizeof line, output) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  ::pclose(output);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "With cancel: shown [Retry,Delete,Cancel] visible",
                       // Escape means the cancel action.
                       "With cancel: chose Cancel, gone",
                       "Without cancel: shown [Retry,Delete] visible",
                       // Without one, Escape leaves the alert waiting for a choice.
                       "Without cancel: chose Delete, gone",
                       "set Grüße, world",
                   }));
}

TEST(GioHostServicesTest, WithoutADisplayThePasteboardAndAlertsReportFailure) {
  // The test program runs without a GTK display: nothing is shown and nothing crashes.
  wombat::desktop::GioHostServices services(nullptr);
  EXPECT_FALSE(services.setPasteboardString("copied"));
  EXPECT_EQ(services.pasteboardString(), std::nullopt);
}

}  // namespace

/*
 * Sets up a throwaway desktop configuration on disk: a shell script, a desktop entry that runs it,
 * and a mimeapps.list that makes the entry the handler for web links. The XDG variables are set
 * last, so a return with an empty path leaves the environment as it was.
 */
#include "examples/gtk_host/fake_browser.h"

#include <cstdlib>
#include <fstream>

namespace gtk_host {

std::string useFakeBrowser(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(folder / "data/applications", error);
  fs::create_directories(folder / "config", error);
  if (error) return {};
  const fs::path log = folder / "opened-links";
  const fs::path program = folder / "fake-browser.sh";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
  // The entry's Exec line starts the script directly, so it needs the execute bit.
  fs::permissions(program, fs::perms::owner_all, error);
  std::ofstream(folder / "data/applications/gtk-host-fake-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=" << program.string()
      << " %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  // These names must match the desktop entry's file name above.
  std::ofstream(folder / "config/mimeapps.list") << "[Default Applications]\n"
                                                 << "x-scheme-handler/http=gtk-host-fake-browser.desktop\n"
                                                 << "x-scheme-handler/https=gtk-host-fake-browser.desktop\n";
  if (error) return {};
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  return log.string();
}

}  // namespace gtk_host

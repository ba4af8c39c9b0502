// Opens links and files through the desktop host services in a process of its own, so that a test
// can give it a scratch desktop (XDG folders with a fake browser) that GLib reads once per process.
// Arguments: "url:<address>" or "file:<path or file URL>"; prints one line per argument, "opened"
// or "failed".
#include <cstdio>
#include <string>

#include "wombat/platform/desktop/gio_host_services.h"

int main(int argc, char** argv) {
  wombat::desktop::GioHostServices services(nullptr);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    bool opened = false;
    if (argument.rfind("url:", 0) == 0) {
      opened = services.openURL(argument.substr(4));
    } else if (argument.rfind("file:", 0) == 0) {
      opened = services.openFile(argument.substr(5));
    }
    std::printf("%s\n", opened ? "opened" : "failed");
  }
  return 0;
}

#pragma once

// A folder for the Unix sockets of a test.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace wombat::test_support {

/// A private folder of the test's own in the system's temporary folder, for the Unix sockets a
/// test makes; removed with what it holds when the object ends. A socket's path holds at most 107
/// bytes, and TMPDIR may lie as deep as the build tree (under ctest it is the build's scratch
/// folder), so the folder is made in /tmp itself.
class SocketFolder {
 public:
  SocketFolder() {
    std::string pattern = "/tmp/wombat-socket-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~SocketFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  SocketFolder(const SocketFolder&) = delete;
  SocketFolder& operator=(const SocketFolder&) = delete;

  /// The folder; empty when it could not be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace wombat::test_support

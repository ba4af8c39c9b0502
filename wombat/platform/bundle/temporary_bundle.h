#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace wombat::bundle {

/// A bundle directory under the system's temporary folder for tests; removed on destruction.
class TemporaryBundle {
 public:
  TemporaryBundle() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wombat-bundle-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) directory_ = made;
  }
  ~TemporaryBundle() {
    std::error_code error;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, error);
  }
  TemporaryBundle(const TemporaryBundle&) = delete;
  TemporaryBundle& operator=(const TemporaryBundle&) = delete;

  const std::filesystem::path& directory() const { return directory_; }

  /// Writes `bytes` to the file at `relative` inside the bundle, creating its folders.
  void write(const std::filesystem::path& relative, std::string_view bytes) const {
    auto path = directory_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  /// Writes an XML Info.plist whose top-level dictionary holds `entries` (XML of keys and values).
  void writeInfoPlist(std::string_view entries) const {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict>";
    xml += entries;
    xml += "</dict></plist>\n";
    write("Info.plist", xml);
  }

 private:
  std::filesystem::path directory_;
};

}  // namespace wombat::bundle

/*
 * Tries candidate names in order and passes each through one filter, so a refused bundle
 * identifier falls through to the program's name, and that to a fixed name. The filter accepts or
 * refuses but never rewrites.
 */
#include "wombat/platform/storage/host_folder.h"

#include <errno.h>

#include <filesystem>
#include <system_error>

#include "wombat/platform/bundle/bundle.h"

namespace wombat::storage {
namespace {

constexpr std::size_t kMaxFolderNameBytes = 255;

std::optional<std::string> programFileName() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && !exe.filename().empty()) return exe.filename().string();
  // Without /proc (a restricted sandbox) the name the program was started under is all there is.
  if (program_invocation_short_name && *program_invocation_short_name)
    return std::string(program_invocation_short_name);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> folderNameSegment(std::string_view name) {
  if (name.empty() || name.size() > kMaxFolderNameBytes || name == ".") return std::nullopt;
  // Refuses ".." inside a longer name too, such as "a..b"; this also catches ".." itself.
  if (name.find("..") != std::string_view::npos || name.find('/') != std::string_view::npos) return std::nullopt;
  for (char c : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would be refused as below
    // 0x20 without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
  }
  return std::string(name);
}

std::string hostFolderName() {
  if (auto identifier = bundle::mainBundle().identifier()) {
    if (auto segment = folderNameSegment(*identifier)) return *segment;
  }
  if (auto program = programFileName()) {
    if (auto segment = folderNameSegment(*program)) return *segment;
  }
  return "wombat-host";
}

}  // namespace wombat::storage

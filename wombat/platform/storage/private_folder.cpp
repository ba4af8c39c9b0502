#include "wombat/platform/storage/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wombat::storage {
namespace {

std::string fault(const std::filesystem::path& folder, const std::string& what) {
  return "cannot keep data in " + folder.string() + ": " + what;
}

}  // namespace

std::optional<std::string> makePrivateFolders(const std::filesystem::path& dir) {
  struct stat info {};
  if (dir.empty() || ::stat(dir.c_str(), &info) == 0) return std::nullopt;  // what it is, is judged afterwards
  const std::filesystem::path parent = dir.parent_path();
  if (parent != dir) {
    if (auto failed = makePrivateFolders(parent)) return failed;
  }
  // Only inside a folder of the user's own: a user allowed to write anywhere (root) must not
  // make the library's folders inside one that another user owns.
  struct stat above {};
  if (!parent.empty() && ::stat(parent.c_str(), &above) == 0 && above.st_uid != ::geteuid()) {
    return "cannot make " + dir.string() + ": " + std::strerror(EACCES) + " (" + parent.string() +
           " belongs to another user)";
  }
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return std::nullopt;
  return "cannot make " + dir.string() + ": " + std::strerror(errno);
}

std::optional<std::string> privateFolderFault(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return fault(folder, "not an absolute path");
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return fault(folder, std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) return fault(folder, "not a folder");
  if (info.st_uid != ::geteuid()) return fault(folder, "owned by another user");
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return fault(folder, "group or others may write to it");
  return std::nullopt;
}

std::optional<std::string> preparePrivateFolder(const std::filesystem::path& folder) {
  if (auto refused = privateFolderFault(folder)) return refused;
  if (auto failed = makePrivateFolders(folder)) return fault(folder, *failed);
  if (auto refused = privateFolderFault(folder)) return refused;
  std::error_code error;
  // A link that leads nowhere is neither refused nor made.
  if (!std::filesystem::is_directory(folder, error)) return fault(folder, "it could not be made");
  // A folder of the user's own may still be closed to its owner, or on a read-only file system.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return fault(folder, std::strerror(errno));
  return std::nullopt;
}

}  // namespace wombat::storage

#include "wombat/webscreens/downloads/download_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wombat/webscreens/downloads/download_file_name.h"

namespace wombat {
namespace {

// More candidates than a folder of downloads ever needs; past it something is wrong.
constexpr int kMaxNumberedNames = 100000;

std::string fault(const std::filesystem::path& path, const std::string& what) {
  return "cannot use " + path.string() + ": " + what;
}

// Makes `dir` and its missing parents, each new one 0700; existing folders stay as they are.
bool makeFolders(const std::filesystem::path& dir) {
  if (dir.empty()) return true;
  struct stat info {};
  if (::lstat(dir.c_str(), &info) == 0) return true;  // what it is, is checked afterwards
  if (dir.has_parent_path() && dir.parent_path() != dir && !makeFolders(dir.parent_path())) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::optional<std::string> prepareDownloadsFolder(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return "no folder for downloads";
  if (!makeFolders(folder)) return fault(folder, std::strerror(errno));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return fault(folder, std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return fault(folder, "not a folder");
  if (info.st_uid != ::geteuid()) return fault(folder, "owned by another user");
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return fault(folder, std::strerror(errno));
  // Whoever may write the parent could swap the whole folder, unless the parent is sticky (/tmp).
  const std::filesystem::path parent = folder.parent_path();
  struct stat above {};
  if (::stat(parent.c_str(), &above) != 0) return fault(parent, std::strerror(errno));
  const bool othersWrite = (above.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (above.st_mode & S_ISVTX) == 0;
  if (othersWrite && above.st_uid != ::geteuid()) return fault(parent, "others may write to it");
  if (othersWrite && ::chmod(parent.c_str(), above.st_mode & 07755) != 0) return fault(parent, std::strerror(errno));
  return std::nullopt;
}

std::variant<std::filesystem::path, std::string> reserveDownloadFile(const std::filesystem::path& folder,
                                                                     const std::string& name) {
  for (int n = 0; n <= kMaxNumberedNames; ++n) {
    const std::filesystem::path candidate = folder / numberedFileName(name, n);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) return "cannot create " + candidate.string() + ": " + std::strerror(errno);
  }
  return "cannot create a file named after " + name + " in " + folder.string();
}

}  // namespace wombat

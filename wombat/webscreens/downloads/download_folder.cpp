#include "wombat/webscreens/downloads/download_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wombat/platform/storage/private_folder.h"
#include "wombat/webscreens/downloads/download_file_name.h"

namespace wombat {
namespace {

// More candidates than a folder of downloads ever needs; past it something is wrong.
constexpr int kMaxNumberedNames = 100000;

std::string fault(const std::filesystem::path& path, const std::string& what) {
  return "cannot use " + path.string() + ": " + what;
}

}  // namespace

std::optional<std::string> prepareDownloadsFolder(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return "no folder for downloads";
  // Made only inside folders of the user's own, as the stored data's are: root with the HOME of
  // another user (sudo without -H) would otherwise put the files where that user can swap them.
  if (auto failed = storage::makePrivateFolders(folder)) return fault(folder, *failed);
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

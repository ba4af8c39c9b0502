#include "wombat/platform/storage/suite_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "wombat/platform/storage/plist_codec.h"
#include "wombat/platform/storage/private_folder.h"

namespace wombat::storage {
namespace {

// Larger files are not something defaults hold; they are treated as damaged.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

/// An owned file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Whether others than the owner could plant or swap files in `dir`. A sticky folder (like /tmp)
// is fine as a parent, where others cannot rename our entries, but not as the folder of the files.
bool writableByOthers(const struct stat& info, bool allowSticky) {
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return false;
  return !(allowSticky && (info.st_mode & S_ISVTX));
}

// The folder of the files must be the user's own and closed to group and others
// (`privateFolderFault`), or it is refused. So is one whose parent others may write, where they
// could swap the whole folder, unless the parent is a sticky folder (like /tmp) where they cannot
// rename our entries. Nothing is repaired: a folder made open stays refused until its owner
// closes it.
std::optional<std::string> parentFault(const std::filesystem::path& folder) {
  const std::filesystem::path parent = folder.parent_path();
  struct stat info {};
  if (parent.empty() || ::stat(parent.c_str(), &info) != 0 || !writableByOthers(info, true)) return std::nullopt;
  return "cannot keep data in " + folder.string() + ": others may write to " + parent.string();
}

bool folderIsSafe(const std::filesystem::path& folder) { return !privateFolderFault(folder) && !parentFault(folder); }

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

enum class ReadOutcome { missing, ok, damaged, failed };

// Whether a failed open of an existing entry says the entry itself is wrong (a link, a folder, a
// device or a file we may not read), which moving it aside repairs.
bool isDamagedEntry(int error) {
  return error == ELOOP || error == EACCES || error == EPERM || error == EISDIR || error == ENXIO || error == ENODEV ||
         error == ETXTBSY;
}

ReadOutcome readFile(const std::filesystem::path& file, std::string& bytes) {
  // Never blocks on a FIFO and never follows a link; the type is checked on the open descriptor.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) {
    if (errno == ENOENT) return ReadOutcome::missing;
    return isDamagedEntry(errno) ? ReadOutcome::damaged : ReadOutcome::failed;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return ReadOutcome::failed;
  if (!S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) return ReadOutcome::damaged;
  bytes.clear();
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadOutcome::failed;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > static_cast<std::size_t>(kMaxFileSize)) return ReadOutcome::damaged;
  }
  return ReadOutcome::ok;
}

std::filesystem::path withSuffix(const std::filesystem::path& file, const std::string& suffix) {
  std::filesystem::path result = file;
  result += suffix;
  return result;
}

bool replaceAtomically(const std::filesystem::path& file, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path temp =
      withSuffix(file, ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++));
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return false;
  // The data reach the disk before the rename, so a crash leaves the old file or the whole new
  // one, never a torn one. The folder is not synced: after a power loss the rename itself may be
  // lost (the previous content comes back), which settings can bear, and it halves the syncs
  // of every write.
  bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), bytes) && ::fdatasync(fd.get()) == 0;
  ok = (::close(fd.release()) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Moves a damaged entry out of the way, keeping it for inspection; false when it stays.
bool moveAside(const std::filesystem::path& entry) {
  if (::rename(entry.c_str(), withSuffix(entry, ".corrupt").c_str()) == 0) return true;
  // The usual name is taken by something that cannot be replaced (say, a folder).
  static std::atomic<unsigned> counter{0};
  const std::string unique = ".corrupt." + std::to_string(::getpid()) + "." + std::to_string(counter++);
  return ::rename(entry.c_str(), withSuffix(entry, unique).c_str()) == 0;
}

// Opens the lock file without blocking or following links. Anything but a regular file we can
// open (a link, a FIFO, a folder, an unreadable file) is moved aside once, so it cannot keep the
// suite locked out for good.
int openLockFile(const std::filesystem::path& lockFile, bool mayRepair) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Fd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (fd.valid()) {
      struct stat info {};
      if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) return fd.release();
    } else if (!isDamagedEntry(errno)) {
      return -1;
    }
    if (!mayRepair || !moveAside(lockFile)) return -1;
  }
  return -1;
}

/// Holds flock(LOCK_EX) on a lock file for its lifetime.
class SuiteLock {
 public:
  SuiteLock(const std::filesystem::path& lockFile, bool mayRepair) : fd_(openLockFile(lockFile, mayRepair)) {
    if (!fd_.valid()) return;
    int rc;
    do {
      rc = ::flock(fd_.get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    locked_ = rc == 0;
  }
  ~SuiteLock() {
    if (locked_) ::flock(fd_.get(), LOCK_UN);
  }
  SuiteLock(const SuiteLock&) = delete;
  SuiteLock& operator=(const SuiteLock&) = delete;
  bool locked() const { return locked_; }

 private:
  Fd fd_;
  bool locked_ = false;
};

// Removes temporary files of `file` left by writers that died before their rename. Runs under
// the suite's lock, once per suite and process. Every writer renames or removes its temporary
// file before it lets the lock go, so one seen while holding the lock is a dead writer's (for the
// private suite, a stray copy of its secrets). The process id in its name proves nothing: a
// killed writer's id stays taken until its parent reaps it, a later process may take it again,
// and a writer in another pid namespace has an id that means nothing here.
void removeStaleTemporaries(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> cleaned;
  {
    std::lock_guard lock(mutex);
    if (!cleaned.insert(file).second) return;
  }
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  const std::string prefix = file.filename().string() + ".tmp.";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // Only names this code makes: "<file>.tmp.<pid>.<counter>".
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (end == name.c_str() + prefix.size() || *end != '.' || pid <= 0) continue;
    ::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace

std::optional<std::string> prepareSuiteFolder(const std::filesystem::path& file) {
  if (!file.is_absolute()) return "cannot keep data in " + file.string() + ": not an absolute path";
  const std::filesystem::path folder = file.parent_path();
  // Judged before anything is made in it, too.
  if (auto refused = parentFault(folder)) return refused;
  if (auto refused = preparePrivateFolder(folder)) return refused;
  return parentFault(folder);
}

bool accessSuiteFile(const std::filesystem::path& file, SuiteAccess access,
                     const std::function<bool(Dictionary&)>& body) {
  const std::filesystem::path folder = file.parent_path();
  // Never relative to the current folder, which may be a shared one that another user prepared.
  if (!file.is_absolute()) {
    Dictionary nothing;
    body(nothing);
    return false;
  }
  if (access == SuiteAccess::write) {
    if (prepareSuiteFolder(file)) return false;
  } else {
    struct stat info {};
    if (!folder.empty() && ::stat(folder.c_str(), &info) != 0) {
      Dictionary nothing;  // no folder yet: nothing has ever been stored
      body(nothing);
      return true;
    }
    if (!folderIsSafe(folder)) {
      Dictionary nothing;  // others could have planted the file: it is not trusted
      body(nothing);
      return false;
    }
  }

  SuiteLock lock(withSuffix(file, ".lock"), ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0);
  // A read from a folder we may not write still works, only without the lock.
  if (!lock.locked() && access == SuiteAccess::write) return false;
  if (lock.locked()) removeStaleTemporaries(file);

  Dictionary content;
  std::string bytes;
  switch (readFile(file, bytes)) {
    case ReadOutcome::missing:
      break;
    case ReadOutcome::failed:
      return false;
    case ReadOutcome::ok:
      if (std::optional<Dictionary> decoded = decodePropertyList(bytes)) {
        content = std::move(*decoded);
        break;
      }
      [[fallthrough]];
    case ReadOutcome::damaged:
      // Kept for inspection; the suite starts over empty.
      if (lock.locked()) moveAside(file);
      break;
  }

  const bool changed = body(content);
  if (access == SuiteAccess::read || !changed) return true;
  std::optional<std::string> encoded = encodePropertyList(content);
  return encoded && replaceAtomically(file, *encoded);
}

}  // namespace wombat::storage

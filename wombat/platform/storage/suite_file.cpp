#include "wombat/platform/storage/suite_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "wombat/platform/storage/plist_codec.h"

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

// Makes `dir` and its missing parents, each new one 0700. Existing folders are left as they are.
bool makeFolders(const std::filesystem::path& dir) {
  if (dir.empty()) return true;
  struct stat info{};
  if (::stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (!makeFolders(dir.parent_path())) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return true;
}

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

ReadOutcome readFile(const std::filesystem::path& file, std::string& bytes) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
  struct stat info{};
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

bool syncFolder(const std::filesystem::path& dir) {
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0;
}

bool replaceAtomically(const std::filesystem::path& file, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path temp =
      withSuffix(file, ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++));
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return false;
  bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  ok = (::close(fd.release()) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  syncFolder(file.parent_path());
  return true;
}

/// Holds flock(LOCK_EX) on a lock file for its lifetime.
class SuiteLock {
 public:
  explicit SuiteLock(const std::filesystem::path& lockFile)
      : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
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

}  // namespace

bool accessSuiteFile(const std::filesystem::path& file, SuiteAccess access,
                     const std::function<bool(Dictionary&)>& body) {
  const std::filesystem::path folder = file.parent_path();
  if (access == SuiteAccess::write) {
    if (!makeFolders(folder)) return false;
  } else {
    struct stat info{};
    if (!folder.empty() && ::stat(folder.c_str(), &info) != 0) {
      Dictionary nothing;  // no folder yet: nothing has ever been stored
      body(nothing);
      return true;
    }
  }

  SuiteLock lock(withSuffix(file, ".lock"));
  // A read from a folder we may not write still works, only without the lock.
  if (!lock.locked() && access == SuiteAccess::write) return false;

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
      if (lock.locked()) ::rename(file.c_str(), withSuffix(file, ".corrupt").c_str());
      break;
  }

  const bool changed = body(content);
  if (access == SuiteAccess::read || !changed) return true;
  return replaceAtomically(file, encodePropertyList(content));
}

}  // namespace wombat::storage

#include "wombat/platform/device/device_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "wombat/platform/crypto/uuid.h"
#include "wombat/platform/storage/user_defaults.h"

namespace wombat::device {

namespace {
constexpr const char* kIdentifierKey = "installIdentifier";
constexpr const char* kSuiteName = "com.wombat.sdk.device";

std::string unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}
}  // namespace

SystemDeviceInfo::SystemDeviceInfo(std::shared_ptr<storage::UserDefaults> store) : store_(std::move(store)) {}

SystemDeviceInfo& SystemDeviceInfo::shared() {
  static SystemDeviceInfo info;
  return info;
}

std::string SystemDeviceInfo::systemVersion() const {
  // The distribution's version, as a phone reports its system version; else the kernel's.
  std::ifstream osRelease("/etc/os-release");
  std::string line;
  while (std::getline(osRelease, line)) {
    if (line.rfind("VERSION_ID=", 0) == 0) {
      const std::string version = unquoted(line.substr(11));
      if (!version.empty()) return version;
    }
  }
  utsname names{};
  if (::uname(&names) == 0) return names.release;
  return "";
}

std::string SystemDeviceInfo::deviceName() const {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string SystemDeviceInfo::installIdentifier() const {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Without a store of its own the identifier lives in the private suite of the data folder of this
  // moment: the process-wide instance, made once, must not keep writing into a folder given up since.
  const auto store = store_ ? store_ : storage::UserDefaults::privateSuite(kSuiteName);
  if (!store) return crypto::randomUuidString();
  std::string identifier;
  store->update([&](storage::Dictionary& values) {
    if (auto it = values.find(kIdentifierKey); it != values.end()) {
      if (const auto* text = it->second.asString(); text && !text->empty()) {
        identifier = *text;
        return false;
      }
    }
    identifier = crypto::randomUuidString();
    values[kIdentifierKey] = identifier;
    return true;
  });
  return identifier;
}

}  // namespace wombat::device

#pragma once

#include <memory>
#include <string>

namespace wombat::storage {
class UserDefaults;
}

namespace wombat::device {

/// Facts about the device the library runs on.
class DeviceInfo {
 public:
  virtual ~DeviceInfo() = default;
  /// The operating system's version text, e.g. "12".
  virtual std::string systemVersion() const = 0;
  /// The device's user-visible name.
  virtual std::string deviceName() const = 0;
  /// An identifier of this installation of the library, as upper-case UUID text; the same on
  /// every call and across runs.
  virtual std::string installIdentifier() const = 0;
};

/// The facts of this machine: the system's release, its host name, and an identifier that the
/// library makes once and keeps in its own private defaults suite.
class SystemDeviceInfo final : public DeviceInfo {
 public:
  /// Keeps the identifier in `store`, or in the library's private suite when none is given.
  explicit SystemDeviceInfo(std::shared_ptr<storage::UserDefaults> store = nullptr);

  /// The process-wide instance.
  static SystemDeviceInfo& shared();

  std::string systemVersion() const override;
  std::string deviceName() const override;
  std::string installIdentifier() const override;

 private:
  std::shared_ptr<storage::UserDefaults> store_;
};

}  // namespace wombat::device

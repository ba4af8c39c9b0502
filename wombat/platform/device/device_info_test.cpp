/*
 * Checks against a real file that the install identifier is well-formed, made once and then read
 * back, both by the same object and by a second one whose own store over that file plays the part
 * of a later run.
 */
#include "wombat/platform/device/device_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "wombat/platform/storage/user_defaults.h"

namespace wombat::device {
namespace {

TEST(SystemDeviceInfoTest, KeepsOneInstallIdentifier) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("wombat_device_" + std::to_string(::getpid()));
  const auto file = dir / "device.plist";
  {
    SystemDeviceInfo first(std::make_shared<storage::UserDefaults>(file));
    const std::string id = first.installIdentifier();
    ASSERT_EQ(id.size(), 36u) << id;
    for (std::size_t i = 0; i < id.size(); ++i) {
      const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      EXPECT_TRUE(dash ? id[i] == '-'
                       : std::isxdigit(static_cast<unsigned char>(id[i])) &&
                             !std::islower(static_cast<unsigned char>(id[i])))
          << id;
    }
    // Index 14 opens the third group (8 + 1 + 4 + 1), where a UUID carries its version; 4 means
    // random.
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_EQ(first.installIdentifier(), id);
    SystemDeviceInfo second(std::make_shared<storage::UserDefaults>(file));
    EXPECT_EQ(second.installIdentifier(), id);
    EXPECT_FALSE(first.systemVersion().empty());
    EXPECT_FALSE(first.deviceName().empty());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wombat::device

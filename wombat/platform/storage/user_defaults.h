#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wombat/platform/storage/defaults_value.h"

namespace wombat::storage {

/// A named suite of user defaults, kept as a property-list file.
///
/// Every operation reads the file afresh and every change rewrites it under an exclusive file
/// lock, atomically (temporary file, fdatasync, rename), so a suite can be shared with a second
/// process such as the host's notification extension; a change that stores what is already
/// there writes nothing. A damaged file (or anything at its path that is no regular file) reads
/// as empty and is kept aside under the ".corrupt" suffix. Texts and keys holding a NUL are
/// refused. A suite whose file has no absolute path (there is no data home) or whose folder is
/// not the user's own (`privateFolderFault`) reads as empty and is never written. Operations
/// never throw; writes report success.
class UserDefaults {
 public:
  /// Opens the suite stored in `file`; its folder is made (0700) on the first write.
  explicit UserDefaults(std::filesystem::path file);

  /// Sets the host's own folder, which holds its standard and private suites; an empty path
  /// restores the default: "<host folder name>/wombat" in the data home (see `hostFolderName`),
  /// or none (an empty path) when there is no data home.
  static void setDirectory(std::filesystem::path directory);
  static std::filesystem::path directory();
  /// Sets the user's data folder, under which the default host folder and every app group's
  /// folder lie; an empty path restores the default: $XDG_DATA_HOME when it is absolute, else
  /// ".local/share" in the user's home (`homeFolder`), else none (an empty path).
  static void setDataHome(std::filesystem::path home);
  static std::filesystem::path dataHome();
  /// The folder of an app group's suites, "<group>/wombat" in the data home, whichever program
  /// opens it and whatever `setDirectory` says; none (an empty path) when there is no data home.
  static std::filesystem::path groupDirectory(std::string_view group);

  /// The application's own standard suite.
  static std::shared_ptr<UserDefaults> standard();
  /// A suite shared under `name` (an app group) by every program of the group; null when the
  /// name is not a valid suite name.
  static std::shared_ptr<UserDefaults> suite(std::string_view name);
  /// A suite that only the library itself uses, for secrets; never shared under a group name.
  static std::shared_ptr<UserDefaults> privateSuite(std::string_view name);
  /// Reverse-DNS characters only (letters, digits, '.', '-', '_'), no "..", no leading '.'.
  static bool isValidSuiteName(std::string_view name);

  std::optional<Value> value(const std::string& key) const;
  /// The value under `key` when it is of the asked kind; none when absent or of another kind.
  std::optional<std::string> string(const std::string& key) const;
  std::optional<bool> boolean(const std::string& key) const;
  std::optional<std::int64_t> integer(const std::string& key) const;
  std::optional<double> real(const std::string& key) const;
  std::optional<Array> array(const std::string& key) const;
  std::optional<Dictionary> dictionary(const std::string& key) const;
  /// Everything the suite holds.
  Dictionary dictionaryRepresentation() const;

  /// Stores `value` under `key`; false when the file could not be written or a text holds a NUL.
  bool set(const std::string& key, Value value);
  /// Removes `key`; true also when it was not there.
  bool remove(const std::string& key);
  /// Reads, changes and writes the suite under one lock, so no other writer slips in between.
  /// `change` returns false to leave the file untouched. False when the file could not be written.
  bool update(const std::function<bool(Dictionary&)>& change);

  const std::filesystem::path& path() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace wombat::storage

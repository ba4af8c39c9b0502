#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/bundle/property_list.h"

namespace wombat::bundle {

/// A bundle: a directory with an Info.plist (XML or binary), localisation tables in
/// `<lang>.lproj/<table>.strings` folders, and images. Nothing is cached: every call reads the
/// files again, so a changed bundle is seen at once.
class Bundle {
 public:
  explicit Bundle(std::filesystem::path directory) : directory_(std::move(directory)) {}

  const std::filesystem::path& directory() const { return directory_; }

  /// The parsed Info.plist; absent when there is none, it cannot be read, or it is no dictionary.
  std::optional<PlistValue::Dictionary> infoDictionary() const;
  /// One entry of the Info.plist.
  std::optional<PlistValue> objectForInfoDictionaryKey(const std::string& key) const;
  /// "CFBundleIdentifier" of the Info.plist, when it is text.
  std::optional<std::string> identifier() const;

  /// The names of the bundle's `.lproj` folders, without the extension, sorted.
  std::vector<std::string> localizations() const;
  /// The localisation used for texts: the first of the preferred languages that the bundle
  /// has, else its development region, else "en", else "Base", else the first it has.
  std::optional<std::string> preferredLocalization() const;

  /// The text of `key` in `table`, looked up in the preferred localisation and then in a table
  /// at the bundle's top level; when neither has it: `value` when given and not empty, else `key`.
  std::string localizedString(const std::string& key, const std::optional<std::string>& value = std::nullopt,
                              const std::string& table = "Localizable") const;
  /// The text of `key` in `table` as above, absent when no table has it.
  std::optional<std::string> findLocalizedString(const std::string& key,
                                                 const std::string& table = "Localizable") const;

  /// A file of the bundle: `name` with `extension` (none when empty) at the top level, else in
  /// the preferred localisation's folder.
  std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                       const std::string& extension = {}) const;
  /// The file of the image `name`: the name as given, else with ".png", "@2x.png", "@3x.png",
  /// ".jpg", ".jpeg" or ".pdf" added.
  std::optional<std::filesystem::path> imagePath(const std::string& name) const;

 private:
  std::filesystem::path directory_;
};

/// The application's bundle: the directory the host set, else the folder of the running program.
Bundle mainBundle();
/// The library's own bundle: the directory the host set, else the one named by the environment
/// variable WOMBAT_BUNDLE_DIR, else "WombatSDK.bundle" beside the running program; absent when
/// that directory does not exist.
std::optional<Bundle> libraryBundle();
/// Where the library's bundle is looked for, in the same order as `libraryBundle`, without
/// checking that the directory exists (for a caller that looks at a file inside it anyway).
std::filesystem::path libraryBundleDirectory();
/// Which setting chose the folder `libraryBundleDirectory` names.
enum class LibraryBundleSource { configured, environment, besideProgram };
LibraryBundleSource libraryBundleSource();

/// Points the library at the application's bundle directory; absent restores the default.
void setMainBundleDirectory(std::optional<std::filesystem::path> directory);
/// Points the library at its own bundle directory; absent restores the default.
void setLibraryBundleDirectory(std::optional<std::filesystem::path> directory);

/// The user's languages, most preferred first ("de-DE", "en"): those set, else read from the
/// environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
std::vector<std::string> preferredLanguages();
/// Overrides the user's languages; absent goes back to the environment.
void setPreferredLanguages(std::optional<std::vector<std::string>> languages);

}  // namespace wombat::bundle

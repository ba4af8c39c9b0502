/*
 * Finds the program's and the library's resource bundles and looks up Info.plist values, localized
 * strings and files in them. The free functions decide where a bundle is and which languages are
 * wanted: an override stored in the shared Locations wins, otherwise the environment or the
 * program's own directory decides. Bundle methods build on this, with preferredLocalization
 * matching the wanted languages against the .lproj directories present, and string and resource
 * lookups using its answer. These lookups go back to the disk on each call, so a changed override
 * takes effect on the next one.
 */
#include "wombat/platform/bundle/bundle.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "wombat/platform/bundle/strings_table.h"

namespace wombat::bundle {
namespace {

namespace fs = std::filesystem;

// Process-wide overrides, guarded by `mutex`. An absent member means that no override is set and
// the fallback is worked out on request.
struct Locations {
  std::mutex mutex;
  std::optional<fs::path> mainDirectory;
  std::optional<fs::path> libraryDirectory;
  std::optional<std::vector<std::string>> languages;
};

Locations& locations() {
  static Locations instance;
  return instance;
}

fs::path programDirectory() {
  // The running program's place does not change while it runs; read once, it also costs no
  // system call on the lookups that every request makes.
  static const fs::path directory = [] {
    std::error_code error;
    auto exe = fs::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the working directory at the time of the first call is used, and
    // kept from then on.
    if (error) return fs::current_path(error);
    return exe.parent_path();
  }();
  return directory;
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// "de_DE.UTF-8@euro" -> "de-DE"; "C" and "POSIX" name no language.
std::optional<std::string> languageFromLocale(std::string locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::replace(locale.begin(), locale.end(), '_', '-');
  return locale;
}

// Puts names in one form for comparison only, so that "de_AT" and "de-at" match.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

std::vector<std::string> environmentLanguages() {
  std::vector<std::string> result;
  auto add = [&](const std::string& locale) {
    auto language = languageFromLocale(locale);
    // Languages stay in order of preference, so a repeated one keeps its first, stronger place.
    if (language && std::find(result.begin(), result.end(), *language) == result.end()) {
      result.push_back(*language);
    }
  };
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string text(list);
    size_t start = 0;
    // With `<=` a trailing colon yields one last empty entry, which languageFromLocale drops.
    // Setting start to end + 1 after the final entry ends the loop.
    while (start <= text.size()) {
      size_t end = text.find(':', start);
      if (end == std::string::npos) end = text.size();
      add(text.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) {
      add(value);
      // The first variable that is set and not empty decides alone, even when it names no
      // language: with LC_ALL=C, a LANG of de_DE.UTF-8 adds nothing.
      break;
    }
  }
  return result;
}

}  // namespace

std::optional<PlistValue::Dictionary> Bundle::infoDictionary() const {
  auto plist = readPropertyListFile((directory_ / "Info.plist").string());
  // A property list whose top value is not a dictionary counts as no Info.plist at all.
  if (!plist || !plist->asDictionary()) return std::nullopt;
  return *plist->asDictionary();
}

std::optional<PlistValue> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
  auto info = infoDictionary();
  if (!info) return std::nullopt;
  auto found = info->find(key);
  if (found == info->end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> Bundle::identifier() const {
  auto value = objectForInfoDictionaryKey("CFBundleIdentifier");
  if (!value || !value->asString()) return std::nullopt;
  return *value->asString();
}

std::vector<std::string> Bundle::localizations() const {
  std::vector<std::string> result;
  std::error_code error;
  // The error_code overloads keep a missing or unreadable directory from throwing; the result is
  // then whatever was collected so far, possibly nothing.
  for (fs::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
    const auto& path = it->path();
    if (path.extension() == ".lproj" && isDirectory(path)) result.push_back(path.stem().string());
  }
  // Directory order is unspecified. Sorting makes the last resort of preferredLocalization, the
  // first name, the same on each run.
  std::sort(result.begin(), result.end());
  return result;
}

std::optional<std::string> Bundle::preferredLocalization() const {
  auto available = localizations();
  if (available.empty()) return std::nullopt;
  auto findExact = [&](const std::string& wanted) -> std::optional<std::string> {
    for (const auto& name : available) {
      // Returns the name as the directory spells it, because callers build a path from it.
      if (lowered(name) == lowered(wanted)) return name;
    }
    return std::nullopt;
  };
  for (const auto& language : preferredLanguages()) {
    if (auto match = findExact(language)) return match;
    // Each language is tried in full and then by its base before the next one gets a turn. For
    // "de-AT" then "en", with "de" and "en" present, the answer is "de".
    auto base = language.substr(0, language.find('-'));
    if (auto match = findExact(base)) return match;
  }
  if (auto region = objectForInfoDictionaryKey("CFBundleDevelopmentRegion"); region && region->asString()) {
    if (auto match = findExact(*region->asString())) return match;
  }
  if (auto match = findExact("en")) return match;
  if (auto match = findExact("Base")) return match;
  return available.front();
}

std::optional<std::string> Bundle::findLocalizedString(const std::string& key, const std::string& table) const {
  const std::string file = table + ".strings";
  std::vector<fs::path> candidates;
  // Only the one preferred localization is consulted, then the bundle's top directory. A table
  // that is missing, unreadable or lacks the key passes the search on to the next candidate.
  if (auto localization = preferredLocalization()) {
    candidates.push_back(directory_ / (*localization + ".lproj") / file);
  }
  candidates.push_back(directory_ / file);
  for (const auto& path : candidates) {
    if (!isFile(path)) continue;
    auto strings = readStringsTableFile(path.string());
    if (!strings) continue;
    auto found = strings->find(key);
    if (found != strings->end()) return found->second;
  }
  return std::nullopt;
}

std::string Bundle::localizedString(const std::string& key, const std::optional<std::string>& value,
                                    const std::string& table) const {
  if (auto found = findLocalizedString(key, table)) return *found;
  // An empty fallback counts as none, so the key itself is returned. An empty string found in a
  // table is returned as it is.
  if (value && !value->empty()) return *value;
  return key;
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& extension) const {
  if (name.empty()) return std::nullopt;
  const std::string file = extension.empty() ? name : name + "." + extension;
  // A name that climbs out of the bundle is no resource of it.
  fs::path relative(file);
  if (relative.is_absolute()) return std::nullopt;
  // Whole path components are compared, so a name such as "a..b" is still allowed.
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  // A file at the top of the bundle wins over one of the same name in the localization's
  // directory.
  if (isFile(directory_ / relative)) return directory_ / relative;
  if (auto localization = preferredLocalization()) {
    auto localized = directory_ / (*localization + ".lproj") / relative;
    if (isFile(localized)) return localized;
  }
  return std::nullopt;
}

std::optional<fs::path> Bundle::imagePath(const std::string& name) const {
  // A dot in the name need not start an image extension: "logo.v2" is tried as it stands and, if
  // absent, goes on to "logo.v2.png" and the rest. The first suffix found wins, so a plain .png
  // comes before its @2x form.
  if (fs::path(name).has_extension()) {
    if (auto path = pathForResource(name)) return path;
  }
  for (const char* suffix : {".png", "@2x.png", "@3x.png", ".jpg", ".jpeg", ".pdf"}) {
    if (auto path = pathForResource(name + suffix)) return path;
  }
  return std::nullopt;
}

Bundle mainBundle() {
  auto& where = locations();
  {
    std::lock_guard lock(where.mutex);
    if (where.mainDirectory) return Bundle(*where.mainDirectory);
  }
  return Bundle(programDirectory());
}

// The order is override, environment variable, then the place beside the program. The directory is
// not checked for existence here; libraryBundle does that.
fs::path libraryBundleDirectory() {
  auto& where = locations();
  {
    std::lock_guard lock(where.mutex);
    if (where.libraryDirectory) return *where.libraryDirectory;
  }
  if (const char* env = std::getenv("WOMBAT_BUNDLE_DIR"); env && *env) return fs::path(env);
  return programDirectory() / "WombatSDK.bundle";
}

// Repeats the order of choices in libraryBundleDirectory, so a change to one must be made in the
// other.
LibraryBundleSource libraryBundleSource() {
  auto& where = locations();
  {
    std::lock_guard lock(where.mutex);
    if (where.libraryDirectory) return LibraryBundleSource::configured;
  }
  if (const char* env = std::getenv("WOMBAT_BUNDLE_DIR"); env && *env) return LibraryBundleSource::environment;
  return LibraryBundleSource::besideProgram;
}

std::optional<Bundle> libraryBundle() {
  fs::path directory = libraryBundleDirectory();
  if (!isDirectory(directory)) return std::nullopt;
  return Bundle(std::move(directory));
}

void setMainBundleDirectory(std::optional<fs::path> directory) {
  auto& where = locations();
  std::lock_guard lock(where.mutex);
  where.mainDirectory = std::move(directory);
}

// Passing nullopt removes the override and brings the environment variable and the default place
// back into play.
void setLibraryBundleDirectory(std::optional<fs::path> directory) {
  auto& where = locations();
  std::lock_guard lock(where.mutex);
  where.libraryDirectory = std::move(directory);
}

std::vector<std::string> preferredLanguages() {
  auto& where = locations();
  {
    std::lock_guard lock(where.mutex);
    // A list that is set but empty still counts as an override: no language is preferred and the
    // environment is not consulted.
    if (where.languages) return *where.languages;
  }
  return environmentLanguages();
}

void setPreferredLanguages(std::optional<std::vector<std::string>> languages) {
  auto& where = locations();
  std::lock_guard lock(where.mutex);
  where.languages = std::move(languages);
}

}  // namespace wombat::bundle

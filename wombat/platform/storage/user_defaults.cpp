/*
 * Turns suite names into file paths and carries out each read or change as one call of
 * accessSuiteFile on such a path. The two folder settings are process-wide and share one mutex;
 * they are consulted when a handle is made, so an existing handle keeps its path when they change
 * later. Typed getters pass the result of value() through kindOf(), while set() and remove() go
 * through update(), whose callback tells by its result whether there is anything to write. A
 * handle holds no content, so two handles on one path agree.
 */
#include "wombat/platform/storage/user_defaults.h"

#include <cstdlib>
#include <mutex>

#include "wombat/platform/storage/home_folder.h"
#include "wombat/platform/storage/host_folder.h"
#include "wombat/platform/storage/suite_file.h"

namespace wombat::storage {
namespace {

// The statics live inside functions, so they are built on first use and can be called from another
// file's static initialiser.
std::mutex& directoryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& configuredDirectory() {
  static std::filesystem::path directory;
  return directory;
}

std::filesystem::path& configuredDataHome() {
  static std::filesystem::path home;
  return home;
}

// Empty when the user has no home: never a folder relative to the current one.
std::filesystem::path environmentDataHome() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative or empty variable is skipped: "data/x" falls through to the home folder, "/data/x"
  // is taken as it stands.
  if (dataHome && *dataHome == '/') return dataHome;
  if (auto home = homeFolder()) return *home / ".local" / "share";
  return {};
}

// The caller must hold directoryMutex(); locking here again would lock a non-recursive mutex
// twice.
std::filesystem::path dataHomeLocked() {
  return configuredDataHome().empty() ? environmentDataHome() : configuredDataHome();
}

bool isSuiteNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Copies the payload out, because the pointer leads into a Value that is a temporary of the
// calling getter. A null pointer means another kind, and nothing is converted.
template <typename T>
std::optional<T> kindOf(const std::optional<Value>& value, const T* (Value::*get)() const) {
  if (!value) return std::nullopt;
  const T* payload = ((*value).*get)();
  if (!payload) return std::nullopt;
  return *payload;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

void UserDefaults::setDirectory(std::filesystem::path directory) {
  std::lock_guard lock(directoryMutex());
  configuredDirectory() = std::move(directory);
}

void UserDefaults::setDataHome(std::filesystem::path home) {
  std::lock_guard lock(directoryMutex());
  configuredDataHome() = std::move(home);
}

std::filesystem::path UserDefaults::dataHome() {
  std::lock_guard lock(directoryMutex());
  return dataHomeLocked();
}

std::filesystem::path UserDefaults::directory() {
  {
    // The inner scope gives up the mutex before dataHome() below takes it again.
    std::lock_guard lock(directoryMutex());
    if (!configuredDirectory().empty()) return configuredDirectory();
  }
  // Named by the host, so that two programs never read each other's user and token.
  const std::filesystem::path home = dataHome();
  // Joining onto an empty path would give a relative one, such as "group.a/wombat", so the empty
  // path is passed on instead.
  if (home.empty()) return {};
  return home / hostFolderName() / "wombat";
}

std::filesystem::path UserDefaults::groupDirectory(std::string_view group) {
  const std::filesystem::path home = dataHome();
  if (home.empty()) return {};
  return home / std::string(group) / "wombat";
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  return std::make_shared<UserDefaults>(directory() / "standard.plist");
}

std::shared_ptr<UserDefaults> UserDefaults::suite(std::string_view name) {
  if (!isValidSuiteName(name)) return nullptr;
  // An app group's suite belongs to the group, not to the program that opens it.
  return std::make_shared<UserDefaults>(groupDirectory(name) / "suites" / (std::string(name) + ".plist"));
}

std::shared_ptr<UserDefaults> UserDefaults::privateSuite(std::string_view name) {
  if (!isValidSuiteName(name)) return nullptr;
  return std::make_shared<UserDefaults>(directory() / "private" / (std::string(name) + ".plist"));
}

bool UserDefaults::isValidSuiteName(std::string_view name) {
  // The name becomes a folder as well as a file name, and '.' is an allowed character, so dots
  // that could lead elsewhere are ruled out here. 200 characters pass, 201 do not.
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (!isSuiteNameCharacter(c)) return false;
  }
  return true;
}

std::optional<Value> UserDefaults::value(const std::string& key) const {
  std::optional<Value> found;
  accessSuiteFile(file_, SuiteAccess::read, [&](Dictionary& content) {
    auto it = content.find(key);
    // Moving out of `content` is fine, as returning false means it is not written back.
    if (it != content.end()) found = std::move(it->second);
    return false;
  });
  return found;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
  return kindOf(value(key), &Value::asString);
}
std::optional<bool> UserDefaults::boolean(const std::string& key) const { return kindOf(value(key), &Value::asBool); }
std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
  return kindOf(value(key), &Value::asInteger);
}
std::optional<double> UserDefaults::real(const std::string& key) const { return kindOf(value(key), &Value::asDouble); }
std::optional<Array> UserDefaults::array(const std::string& key) const { return kindOf(value(key), &Value::asArray); }
std::optional<Dictionary> UserDefaults::dictionary(const std::string& key) const {
  return kindOf(value(key), &Value::asDictionary);
}

Dictionary UserDefaults::dictionaryRepresentation() const {
  Dictionary all;
  accessSuiteFile(file_, SuiteAccess::read, [&](Dictionary& content) {
    all = std::move(content);
    return false;
  });
  return all;
}

bool UserDefaults::set(const std::string& key, Value value) {
  return update([&](Dictionary& content) {
    // Storing what is already there writes nothing (a setup repeats most of its settings).
    auto it = content.find(key);
    if (it != content.end() && it->second == value) return false;
    content.insert_or_assign(key, std::move(value));
    return true;
  });
}

bool UserDefaults::remove(const std::string& key) {
  // erase() gives 0 for an absent key, so the callback returns false and the file stays untouched.
  return update([&](Dictionary& content) { return content.erase(key) > 0; });
}

bool UserDefaults::update(const std::function<bool(Dictionary&)>& change) {
  return accessSuiteFile(file_, SuiteAccess::write, change);
}

}  // namespace wombat::storage

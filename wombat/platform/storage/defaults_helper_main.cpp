// Adds ids to an array in a shared suite, one read-modify-write each, as a second process would.
// Usage: defaults_helper_main <data home> <suite> <key> <prefix> <count>
#include <cstdlib>
#include <string>

#include "wombat/platform/storage/user_defaults.h"

int main(int argc, char** argv) {
  using namespace wombat::storage;
  if (argc != 6) return 2;
  UserDefaults::setDataHome(argv[1]);
  auto suite = UserDefaults::suite(argv[2]);
  if (!suite) return 3;
  const std::string key = argv[3];
  const std::string prefix = argv[4];
  const int count = std::atoi(argv[5]);
  for (int i = 0; i < count; ++i) {
    const std::string id = prefix + std::to_string(i);
    const bool ok = suite->update([&](Dictionary& content) {
      Array ids;
      if (auto it = content.find(key); it != content.end() && it->second.asArray()) ids = *it->second.asArray();
      ids.emplace_back(id);
      content.insert_or_assign(key, Value(std::move(ids)));
      return true;
    });
    if (!ok) return 4;
  }
  return 0;
}

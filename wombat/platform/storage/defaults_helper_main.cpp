// Opens a shared suite and adds ids to an array in it, one read-modify-write each, as a second
// process would. A count of 0 only opens the suite (one read); a negative count writes until the
// process is ended. With padding, every write also stores that many bytes under "padding", so
// each write takes a while (a writer that tests can catch in the middle of its write).
// Usage: defaults_helper_main <data home> <suite> <key> <prefix> <count> [<padding bytes>]
#include <cstdlib>
#include <string>

#include "wombat/platform/storage/user_defaults.h"

int main(int argc, char** argv) {
  using namespace wombat::storage;
  if (argc != 6 && argc != 7) return 2;
  UserDefaults::setDataHome(argv[1]);
  auto suite = UserDefaults::suite(argv[2]);
  if (!suite) return 3;
  const std::string key = argv[3];
  const std::string prefix = argv[4];
  const int count = std::atoi(argv[5]);
  const std::string padding(argc == 7 ? std::strtoul(argv[6], nullptr, 10) : 0, 'x');
  suite->value(key);
  for (int i = 0; count < 0 || i < count; ++i) {
    const std::string id = prefix + std::to_string(i);
    const bool ok = suite->update([&](Dictionary& content) {
      Array ids;
      if (auto it = content.find(key); it != content.end() && it->second.asArray()) ids = *it->second.asArray();
      ids.emplace_back(id);
      content.insert_or_assign(key, Value(std::move(ids)));
      if (!padding.empty()) content.insert_or_assign("padding", Value(padding));
      return true;
    });
    if (!ok) return 4;
  }
  return 0;
}

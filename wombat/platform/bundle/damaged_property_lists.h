#pragma once

#include <string>

namespace wombat::bundle::test_support {

/// A binary property list {"dia\0log": "7"} whose key is UTF-16 holding a NUL: libplist 2.2
/// aborts the process on reading its key, so readers must never hand it such bytes.
inline std::string binaryListWithNulInUtf16Key() {
  return std::string(
      "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x67\x00\x64\x00\x69\x00\x61\x00\x00\x00\x6c\x00\x6f"
      "\x00\x67\x51\x37\x08\x0b\x1a\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x1c",
      63);
}

}  // namespace wombat::bundle::test_support

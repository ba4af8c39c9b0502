#pragma once

#include <string>

namespace wombat::crypto {

/// A new random (version 4) UUID as upper-case text: 8-4-4-4-12 hexadecimal digits.
std::string randomUuidString();

}  // namespace wombat::crypto

#pragma once

#include <string>
#include <string_view>

namespace wombat::crypto {

/// HMAC-SHA256 (RFC 2104) of `message` under `key`, as 64 lower-case hexadecimal digits.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

}  // namespace wombat::crypto

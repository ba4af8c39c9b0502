#pragma once

#include <cstddef>
#include <string>

namespace wombat::local_service {

// `count` zero bytes compressed as a gzip stream: a tiny body that inflates to `count` bytes.
std::string gzipZeros(size_t count);

}  // namespace wombat::local_service

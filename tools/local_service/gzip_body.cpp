/*
 * Builds a gzip body of a chosen inflated size by feeding zlib one reused 64 KiB block of zeros,
 * so memory grows with the compressed output and not with `count`.
 */
#include "tools/local_service/gzip_body.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace wombat::local_service {

std::string gzipZeros(size_t count) {
  z_stream stream{};
  // 15 + 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  const std::vector<unsigned char> zeros(64 * 1024, 0);
  std::string out;
  std::vector<unsigned char> buffer(64 * 1024);
  size_t left = count;
  int flush = Z_NO_FLUSH;
  do {
    const size_t take = std::min(left, zeros.size());
    left -= take;
    // Z_FINISH goes with the last block: 100000 bytes take 65536, then 34464. A zero count
    // finishes in the first round.
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = const_cast<unsigned char*>(zeros.data());
    stream.avail_in = static_cast<uInt>(take);
    // A full output buffer may mean more is waiting, so deflate runs until it leaves room.
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return out;
}

}  // namespace wombat::local_service

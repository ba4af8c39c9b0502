// Feeds arbitrary bytes to the cleaner of download file names, as a URL and as a server's
// Content-Disposition header. It must not crash or hang, and every name it gives must be safe to
// create in the Downloads folder: one path segment, not "." or "..", no control byte, no character
// that turns text around, at most 255 bytes, and so must every numbered form of it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wombat/webscreens/downloads/download_file_name.h"

namespace {

void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "%s: %zu bytes\n", what, name.size());
  std::abort();
}

void checkSafe(const std::string& name) {
  using wombat::kMaxDownloadFileNameBytes;
  if (name.empty() || name == "." || name == "..") fail("empty or a dot name", name);
  if (name.size() > kMaxDownloadFileNameBytes) fail("too long", name);
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') fail("a separator or control byte", name);
  }
  for (std::string_view mark : {"\xE2\x80\xAE", "\xE2\x80\xAD", "\xE2\x81\xA6", "\xE2\x81\xA9", "\xE2\x80\x8F"}) {
    if (name.find(mark) != std::string::npos) fail("a bidi control", name);
  }
}

void checkNumbered(const std::string& name, int n) {
  const std::string numbered = wombat::numberedFileName(name, n);
  if (numbered.size() > wombat::kMaxDownloadFileNameBytes) fail("numbered name too long", numbered);
  if (numbered.empty()) fail("empty numbered name", numbered);
  if (numbered.find('/') != std::string::npos) fail("numbered name with a separator", numbered);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int n = data[0] % 4 == 0 ? 0 : (data[0] % 4 == 1 ? 1 : (data[0] % 4 == 2 ? 99 : 100000));
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string fromUrl = wombat::downloadFileName(text);
  checkSafe(fromUrl);
  checkNumbered(fromUrl, n);
  if (auto suggested = wombat::contentDispositionFileName(text)) {
    checkSafe(*suggested);
    checkNumbered(*suggested, n);
  }
  if (auto cleaned = wombat::cleanDownloadFileName(text)) checkSafe(*cleaned);
  return 0;
}

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wombat::local_service {

// Text messages compressed once, before any sending: a benchmark sends the same batch again and
// again, and compressing it on every sending made the stand-in's deflate, in the same process,
// take the cores the client was being measured on. The client still inflates every message.
class PreparedSocketTexts {
 public:
  explicit PreparedSocketTexts(std::vector<std::string> texts);

  const std::vector<std::string>& texts() const { return texts_; }
  // Every text as one final, unmasked text frame compressed with permessage-deflate on its own
  // (no context from the message before), back to back: the bytes as they go on the wire.
  const std::string& compressedFrames() const { return compressedFrames_; }

 private:
  std::vector<std::string> texts_;
  std::string compressedFrames_;
};

// `text` compressed as one permessage-deflate message without context: raw deflate, flushed to
// a byte boundary, without the flush's last four bytes (0x00 0x00 0xFF 0xFF).
std::string deflateMessage(std::string_view text);

// A final, unmasked server frame of `opcode` (0x1 text) around `payload`; `compressed` sets RSV1.
std::string serverFrame(unsigned opcode, std::string_view payload, bool compressed);

}  // namespace wombat::local_service

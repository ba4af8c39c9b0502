/*
 * Turns texts into WebSocket bytes that are ready to send. The constructor deflates each text with
 * a zlib stream of its own, puts a frame header before it and appends it to one string, so later
 * sends cost no compression. No stream outlives its message, so each frame can be inflated alone.
 */
#include "tools/local_service/prepared_frames.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace wombat::local_service {

std::string deflateMessage(std::string_view text) {
  z_stream stream{};
  // Negative window bits: raw deflate, as permessage-deflate carries it; level 8 and a 15-bit
  // window as the stand-in's own WebSocket layer compresses.
  if (deflateInit2(&stream, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // Room for the whole result up front lets a single deflate call take all the input; the check
  // after it throws if any was left.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_SYNC_FLUSH);
  const auto written = out.size() - stream.avail_out;
  deflateEnd(&stream);
  // At least 4 bytes must be there, or the subtraction below would wrap around.
  if (result != Z_OK || stream.avail_in != 0 || written < 4) throw std::runtime_error("deflate failed");
  out.resize(written - 4);  // the sync flush's empty stored block, which the receiver adds back
  return out;
}

std::string serverFrame(unsigned opcode, std::string_view payload, bool compressed) {
  std::string frame;
  frame.reserve(payload.size() + 10);
  // The final bit, RSV1 and the opcode share this byte: a compressed text frame starts with 0xC1.
  frame += static_cast<char>(0x80u | (compressed ? 0x40u : 0u) | (opcode & 0x0Fu));
  const std::uint64_t size = payload.size();
  // Up to 125 the length is its own byte; 300 is sent as 126, 1, 44.
  if (size < 126) {
    frame += static_cast<char>(size);
  } else if (size <= 0xFFFF) {
    frame += static_cast<char>(126);
    frame += static_cast<char>(size >> 8);
    frame += static_cast<char>(size & 0xFF);
  } else {
    frame += static_cast<char>(127);
    // Highest byte first: 70000 ends in 1, 17, 112.
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
  }
  frame += payload;
  return frame;
}

PreparedSocketTexts::PreparedSocketTexts(std::vector<std::string> texts) : texts_(std::move(texts)) {
  for (const auto& text : texts_) compressedFrames_ += serverFrame(0x1, deflateMessage(text), true);
}

}  // namespace wombat::local_service

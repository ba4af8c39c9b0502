#pragma once

struct jpeg_decompress_struct;

namespace wombat::image {

/// The most scans a JPEG may hold. Each scan of a progressive picture is a pass over every block
/// of the picture, so a small file of empty scans over a large declared size would cost seconds
/// of work per ten kilobytes; encoders write about ten.
inline constexpr int kMaxJpegScans = 256;

/// The most working memory (coefficient buffers and the like) libjpeg may take for one picture.
inline constexpr long kMaxJpegDecoderMemory = 256L * 1024 * 1024;

/// Puts the limits above on a decompressor that is created but has not read its header yet. Past
/// either, libjpeg fails through the error manager's `error_exit`, which the caller has made jump
/// back (as for every other error). The progress monitor this installs lives in libjpeg's own
/// memory and goes with `jpeg_destroy_decompress`.
void limitJpegDecoder(jpeg_decompress_struct& info);

}  // namespace wombat::image

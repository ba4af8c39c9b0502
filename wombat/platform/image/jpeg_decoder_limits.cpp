#include "wombat/platform/image/jpeg_decoder_limits.h"

#include <cstdio>

#include "wombat/platform/image/libjpeg.h"

namespace wombat::image {
namespace {

// libjpeg calls this between rows and between scans while it reads the file.
void refuseTooManyScans(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > kMaxJpegScans) info->err->error_exit(common);
}

}  // namespace

void limitJpegDecoder(jpeg_decompress_struct& info) {
  info.mem->max_memory_to_use = kMaxJpegDecoderMemory;
  auto* monitor = static_cast<jpeg_progress_mgr*>(
      info.mem->alloc_small(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(jpeg_progress_mgr)));
  *monitor = jpeg_progress_mgr{};
  monitor->progress_monitor = refuseTooManyScans;
  info.progress = monitor;
}

}  // namespace wombat::image

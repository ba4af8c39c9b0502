#include "wombat/platform/image/jpeg_errors.h"

#include <jerror.h>

namespace wombat::image {
namespace {

void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Warnings are counted (as libjpeg's own handler does) but never printed; a cut-off file is fatal
// where the caller asked for it.
void onMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (errors->refuseTruncated && info->err->msg_code == JWRN_JPEG_EOF) jumpBack(info);
  ++info->err->num_warnings;
}

void silence(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* JpegErrors::install() {
  jpeg_std_error(&base);
  base.error_exit = jumpBack;
  base.emit_message = onMessage;
  base.output_message = silence;
  return &base;
}

}  // namespace wombat::image

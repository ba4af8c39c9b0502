#pragma once

#include <csetjmp>
#include <cstdio>

#include "wombat/platform/image/libjpeg.h"

namespace wombat::image {

/// libjpeg's error manager for every coder of ours. libjpeg reports a fatal error through a
/// callback that must not return, so this one jumps back to the `setjmp(jump)` the caller made
/// before its first libjpeg call; no message is ever printed. Use it as
///
///   JpegErrors errors;
///   info.err = errors.install();
///   if (setjmp(errors.jump)) { jpeg_destroy_...(&info); return false; }
///
/// and keep objects with destructors out of the frame between `setjmp` and the jump.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  /// Whether a file that ends early is fatal: libjpeg pads it with grey and only warns.
  bool refuseTruncated = false;

  /// Fills `base` with libjpeg's defaults and our callbacks; returns it for the coder's `err`.
  jpeg_error_mgr* install();
};

}  // namespace wombat::image

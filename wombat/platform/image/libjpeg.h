#pragma once

// libjpeg's header, with the declarations it uses but does not include (size_t, FILE) before it:
// include this in place of <jpeglib.h> so the order survives include sorting.

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

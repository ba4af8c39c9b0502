#pragma once

// The library's version: the one place it is written. The facade reports it and sends it with
// the connect request; CMake reads it from here for the package and pkg-config files.
#define WOMBAT_VERSION "1.0.33"

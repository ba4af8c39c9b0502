#pragma once

#include <cstdio>
#include <cstdlib>

#include "wombat/platform/runloop/main_queue.h"

// Checks that the caller runs on the main queue's thread. Entry points of the repositories, the
// facade, the runtime and the view layer use it: their state has no locks because only the main
// thread touches it. Active in debug and sanitizer builds; compiled out when NDEBUG is set.
#ifdef NDEBUG
#define WOMBAT_ASSERT_MAIN() ((void)0)
#else
#define WOMBAT_ASSERT_MAIN()                                                             \
  do {                                                                                   \
    if (!::wombat::runloop::MainQueue::shared().isMainThread()) {                        \
      std::fprintf(stderr, "%s:%d: %s called off the main thread\n", __FILE__, __LINE__, \
                   static_cast<const char*>(__func__));                                  \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
#endif

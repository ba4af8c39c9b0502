#pragma once

#include "wombat/platform/rx/observable.h"

namespace wombat {

/// Whether the messaging service's host can be reached: the current value at once, then every
/// change, on the main queue. Watches the routes to the API host when it is an address, else
/// to a public host; when the platform cannot watch, reports reachable.
rx::Observable<bool> sdkOnline();

}  // namespace wombat

#pragma once

// The reactive-streams layer in one include, for tests and tools; library code includes only
// the headers it uses.

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/combine.h"
#include "wombat/platform/rx/debug.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/rx/event.h"
#include "wombat/platform/rx/main_scheduler.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/single.h"
#include "wombat/platform/rx/subjects.h"
#include "wombat/platform/rx/time.h"
#include "wombat/platform/rx/unit.h"

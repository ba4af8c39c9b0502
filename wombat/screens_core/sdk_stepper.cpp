#include "wombat/screens_core/sdk_stepper.h"

// GCC 12 reports the step's payload variant as maybe uninitialised when the copy is inlined; it
// is always initialised by the step's factory.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace wombat {

void SdkStepper::readyToEmitSteps() { emit(SdkStep::openChat()); }

}  // namespace wombat

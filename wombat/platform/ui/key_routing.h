#pragma once

#include "wombat/platform/ui/responder.h"

namespace wombat::ui {

/// Offers `press` to the key window's responder chain, as UIKit does: from the first responder when
/// it lies in the window's topmost content (the view of the topmost controller presented over the
/// window's root, else the whole window), else from that topmost presented controller, else from the
/// window's root controller; each responder acts on the keys it owns and hands on the others. True
/// when one acted. Main thread.
bool sendKeyToKeyWindow(const KeyPress& press);

}  // namespace wombat::ui

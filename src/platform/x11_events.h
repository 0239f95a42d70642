// Window-system events left waiting in Xlib's queue, handed to the toolkit.
#pragma once

#include <kiv/kiv_export.h>

namespace kiv::plat {

// A round trip made outside the toolkit's own event reading (a pointer
// query, an atom lookup) reads the events that came with its reply into
// Xlib's queue, so the loop's wait on the connection does not wake for them
// until more bytes arrive. Hands any such events to the toolkit's reader at
// once; true when there were some. Main thread only; nothing without a
// display.
KIV_EXPORT bool x11_dispatch_queued();

// The number of events waiting in that queue; -1 without a display.
KIV_EXPORT int x11_queued_events();

} // namespace kiv::plat

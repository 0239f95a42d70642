// Calls from the drawing interface into parts that are not built yet; each
// says which part replaces it.
#pragma once

#include <kiv/kiv_jgraphics.h>

// The program's look-and-feel (a juce::LookAndFeel), which the popup-menu
// items measure and draw with. Stand-in: one LookAndFeel_V2, the base of the
// program's own, made on first use and deleted when the toolkit ends, until
// the widget kit's look-and-feel (subsystem 11) replaces it.
KIV_EXPORT void *kiv_lookandfeel_seam(void);


// Calls from the drawing interface into parts that are not built yet; each
// says which part replaces it.
#pragma once

#include <kiv/kiv_jgraphics.h>

namespace kiv::graphics {

// An interface colour: its first colour ("oncolor"), its second ("offcolor")
// and flags, whose bit 0 marks an entry that has only the first colour.
struct ColorEntry {
    kiv_jrgba oncolor;
    kiv_jrgba offcolor;
    unsigned char flags;
};

} // namespace kiv::graphics

// jcolor_lookupentry: the interface colour of that name, or null; entries
// stay where they are and may be changed in place (the "setcolor" message).
// Stand-in: a fixed table of a few colours, until the widget kit's
// interface-colour table (subsystem 11) replaces it.
KIV_EXPORT kiv::graphics::ColorEntry *kiv_jcolor_lookupentry_seam(kiv_symbol *name);

// The program's look-and-feel (a juce::LookAndFeel), which the popup-menu
// items measure and draw with. Stand-in: one LookAndFeel_V2, the base of the
// program's own, made on first use and deleted when the toolkit ends, until
// the widget kit's look-and-feel (subsystem 11) replaces it.
KIV_EXPORT void *kiv_lookandfeel_seam(void);


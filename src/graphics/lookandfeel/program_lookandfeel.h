// The program's one look-and-feel: what drawing and measuring use when given
// none, and the toolkit's default once the interface is set up.
#pragma once

#include <kiv/kiv_jgraphics.h>

// The program's KivLookAndFeel (as a juce::LookAndFeel), made on first use on
// the main thread and deleted when the toolkit ends.
KIV_EXPORT void *kiv_lookandfeel_seam(void);

namespace kiv::graphics {

// Makes the program's look-and-feel the toolkit's default, with "Tahoma" as
// its default sans-serif name; a second call does nothing more.
KIV_EXPORT void lookandfeel_install();

} // namespace kiv::graphics

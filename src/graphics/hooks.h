// What the drawing layer asks of the layers above it. Each is filled by the
// room that answers it when it makes its first class, and null before: then
// no object of that room exists to ask about.
#pragma once

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>

namespace kiv::graphics {

struct Hooks {
    // The patcher's list of views, or null (the mouse cursor of a box in
    // every view). Filled by the patcher class.
    kiv_linklist *(*patcher_views)(void *patcher);
    // The text-fit bracket around a box's change of style: the text-fitted
    // sizes measured before (null when there is nothing to keep) and
    // re-applied after. Filled by the box layer's class set-up.
    void *(*box_textfit_begin)(kiv_jbox *box);
    void (*box_textfit_end)(kiv_jbox *box, void *kept);
    // Takes the box layer's text measured with fonts into use when the font
    // layer starts. Filled by the box layer at the kernel's start-up.
    void (*box_fonts_start)();
    // True while the program is in front: one of its windows has the focus
    // (the windows' debounced activation state, not the toolkit's flag that
    // flips while the focus moves between our own windows). Filled by the
    // window room's classes.
    bool (*program_in_front)();
    // The clue window's hover hint: kind 0 shows the headline and text, -1
    // clears it. Filled by the patcher view's class.
    void (*clue_settext)(kiv_int32 kind, const char *headline, const char *text);
};

inline Hooks hooks{};

} // namespace kiv::graphics

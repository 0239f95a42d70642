// For the rooms beside and above the boxes (the patcher and its cords) and
// the box room's text field: box records as casts give them, the object a
// box wraps, a box's record writer, and the text-field calls the box code
// makes, which the text field (textfield.cpp) answers.
#pragma once

#include <kiv/kiv_jbox.h>

#include <cstddef>

namespace kiv::dict {
class RecordOut;
}

namespace kiv::boxes {

// x as a live box record (an object of a UI box class), or null.
kiv_jbox *box_cast(void *x);
// The group at place (from 0) of the patcher's list holds exactly these
// boxes, in this order; when the group there holds none of them, a new one
// is made at that place: 0, or -1 (fewer than two boxes).
kiv_err jboxgroup_restore(void *patcher, kiv_atom_long place, kiv_atom_long ac, kiv_atom *av);
// The object the box wraps, else the box itself.
inline void *box_object(kiv_jbox *b)
{
    return b->b_object ? b->b_object : b;
}
// A box's record written into out by the box's standard writers (its class
// answering "appendtodictionary" with the box's own, an object box's "jsave"
// its own); false, nothing written, when the class answers with another.
bool box_write_record(void *box, kiv::dict::RecordOut &out);

// ---- the text field ----

// Flags of a text field that box code sets.
enum class TextFieldFlag {
    editwhenunlocked,
    autofixwidth,
    editonclick,
    wantsreturn,
    ready,
    justification,
    isediting,
    dontsave
};
// Reads and sets a text field's flag as object_attr_getchar and
// object_attr_setchar do, through the attribute the class keeps, without
// looking it up by name (textfield.cpp); false when tf is not a text field
// or has an attribute of its own by that name, and then nothing is done.
bool textfield_getflag(void *tf, TextFieldFlag flag, unsigned char *value);
bool textfield_setflag(void *tf, TextFieldFlag flag, unsigned char value);
// Sets a text field's "textmargins" as object_attr_setvalueof does, with the
// same conditions and answer as textfield_setflag.
bool textfield_setmargins(void *tf, kiv_atom_long ac, kiv_atom *av);
// While a text field is not ready and nobody is attached to it, writes its n
// flags and then (when margins is given) its "textmargins" in one step, with
// the values, generation count and dirty marks the writes one by one give;
// false, with nothing written, when that cannot be done.
bool textfield_setflags_quiet(void *tf, size_t n, const TextFieldFlag *flags, const unsigned char *values,
                              kiv_atom_long mc, kiv_atom *margins);
// The same for jbox_settextjustification's write: the low justification
// bits become bits; *editing is the field's "isediting".
bool textfield_justify_quiet(void *tf, unsigned char bits, bool *editing);
// The same for jbox_ready's write of "ready" (1), while the field is not
// ready yet and nobody is attached to it. live_owner: an object the caller
// knows is live (the field's owner needs no liveness check when it is that).
bool textfield_ready_quiet(void *tf, void *live_owner = nullptr);
// Makes owner's text field as object_new_typed("nobox", "textfield", owner)
// does and, while nobody can hear it, gives its justification the low bits
// bits as jbox_settextjustification does and sets its text (when given) as
// "settext" does, in one step. 0: the class is not the one this step knows,
// nothing made; 1: *made is the field (or null when it failed), nothing
// more done; 2: made, justified and its text set.
int textfield_new_quiet(void *owner, unsigned char bits, const char *text, void **made);
// The "getlayoutinfo" answer (flag 1) of tf, a valid object, as the message
// gives it, made without sending it when tf is a text field whose class
// answers it itself; false, with nothing done, otherwise. owner: an object
// known to be live that may own tf (its box), or null.
bool textfield_layoutinfo(void *tf, void *owner, double *width, double *height, kiv_atom_long *lines,
                          double *minwidth, double *minheight);

} // namespace kiv::boxes

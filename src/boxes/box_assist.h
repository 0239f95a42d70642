// Assistance and description texts of boxes: the help bubble's text for an
// inlet or outlet, the box's naming prefix, the default explanation, and the
// message list of an object.
#pragma once

#include <kiv/kiv_jbox.h>

#include <cstddef>

// The size of every assistance text buffer (its terminating zero included):
// callers pass buffers of this size, and every text is cut within it.
constexpr std::size_t kAssistMax = 512;

// Pin kinds.
enum : kiv_atom_long { kAssistInlet = 1, kAssistOutlet = 2 };

KIV_BEGIN_DECLS
// The full text of a pin (kAssistMax bytes); for an inlet also whether it is
// cold. object: the box's inner object.
KIV_EXPORT void jbox_getassisttext(kiv_jbox *b, kiv_atom_long kind, kiv_atom_long index, char *text, char *cold,
                                   void *object);
// "description (name): ", "description: ", or the empty text.
KIV_EXPORT void jbox_assistprefix(char *text, kiv_jbox *b);
KIV_EXPORT void jbox_defaultassist(kiv_jbox *b, kiv_atom_long kind, kiv_atom_long index, char *text);
// "(" up to four message names ",..." ")": 1; the empty text and 0 when none.
KIV_EXPORT kiv_atom_long object_describemessages(void *object, char *text);
KIV_EXPORT kiv_atom_long messagename_ishidden(kiv_symbol *name);
// The box's "description": its object's class name, or the name it was made
// with, a subpatcher's file name, a placeholder's help name.
KIV_EXPORT kiv_symbol *jbox_getdescription(kiv_jbox *b);
KIV_END_DECLS

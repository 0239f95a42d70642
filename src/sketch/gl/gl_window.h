// The window object's one road for what it tells its patcher and views, and
// its mapping of the host's modifier bits to the context view's.
#pragma once

#include <kiv/kiv_types.h>

// Every message and attribute the window sends its patcher, the patcher's
// view or its pwindow box goes through this function (an attribute is set,
// any other message sent).
typedef void (*trq_gl_window_send_fn)(void *target, kiv_symbol *msg, kiv_atom_long ac, kiv_atom *av);
// Replaces the send function (null puts the default back); answers the one
// replaced, null for the default. Tests record the sends with it.
trq_gl_window_send_fn trq_gl_window_set_send(trq_gl_window_send_fn fn);
// What the send function does unless replaced: an attribute is set, a method
// of plain arguments called with the atoms as words, any other sent with its
// atoms.
void trq_gl_window_send_default(void *target, kiv_symbol *msg, kiv_atom_long ac, kiv_atom *av);
// Bits 0x01, 0x02 and 0x08 pass, 0x04 becomes 0x10, 0x100 becomes 0x04.
kiv_atom_long trq_gl_window_modifiers(kiv_atom_long host);
// The window's context view and its patcher, or null.
void *trq_gl_window_view(void *window);
void *trq_gl_window_patcher(void *window);

/* Key events of the program to the event notifier and the "key" and "keyup"
   boxes, and documents opened by type to the "opened" boxes. */
#ifndef KIV_KEYBOARD_H
#define KIV_KEYBOARD_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Sends one key event to every "key" box (release 0) or "keyup" box
   (release 1), right to left: the platform-independent code, the modifier
   word in the legacy layout, the platform-specific code (unless -1) and the
   character (unless 0). Nothing at all when bit 0x200 of modifiers is set.
   1 when the outlets the boxes of that kind hang on exist (a box of that
   kind was ever made), whether or not anything was sent; else 0. */
KIV_EXPORT int keyboard_dispatch(int release, kiv_atom_long character, kiv_atom_long platformcode,
                                 kiv_atom_long modifiers, kiv_atom_long independentcode);
/* A key press (kiv_unicodekeydown) or release (kiv_unicodekeyup) of the
   program: first "key" or "keyup" with the four values to the clients of the
   object bound to "##eventnotifier##", then the key boxes as
   keyboard_dispatch sends (modifiers in the interface's bits; 0x200 keeps the
   boxes out). 1 when key boxes of that kind exist, else 0. The patcher
   views' names for the same two functions are eventnotifier_key and
   eventnotifier_keyup. */
KIV_EXPORT kiv_atom_long kiv_unicodekeydown(kiv_atom_long character, kiv_atom_long platformcode,
                                            kiv_atom_long modifiers, kiv_atom_long keycode);
KIV_EXPORT kiv_atom_long kiv_unicodekeyup(kiv_atom_long character, kiv_atom_long platformcode,
                                          kiv_atom_long modifiers, kiv_atom_long keycode);
KIV_EXPORT kiv_atom_long eventnotifier_key(kiv_atom_long character, kiv_atom_long platformcode,
                                           kiv_atom_long modifiers, kiv_atom_long keycode);
KIV_EXPORT kiv_atom_long eventnotifier_keyup(kiv_atom_long character, kiv_atom_long platformcode,
                                             kiv_atom_long modifiers, kiv_atom_long keycode);
/* The modifier word remapped to the legacy layout: bit 0 to 0x100, bit 1 to
   0x200, bit 8 to 0x400, bit 3 to 0x800, bit 2 to 0x1000. */
KIV_EXPORT kiv_atom_long keyboard_legacymodifiers(kiv_atom_long modifiers);
/* A document was opened: every "opened" box watching its type (or all
   types) reports it, the most recently made first. */
KIV_EXPORT void opened_notify(const char *filename, short path, kiv_uint32 type);

KIV_END_DECLS

#endif

// The common box methods jbox_initclass registers, each defined in the file
// of its topic.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>

namespace kiv::boxes {

// order and small methods (jbox_order.cpp)
void *box_m_color(kiv_jbox *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void *box_m_bpupdate(kiv_jbox *b, void *arg);
void *box_m_boxdump(kiv_jbox *b);
void *box_m_orderafter(kiv_jbox *b, kiv_jbox *other);
void *box_m_orderbefore(kiv_jbox *b, kiv_jbox *other);
void *box_m_orderincrement(kiv_jbox *b);
void *box_m_orderdecrement(kiv_jbox *b);
void *box_m_bringtofront(kiv_jbox *b);
void *box_m_bringforward(kiv_jbox *b);
void *box_m_sendtoback(kiv_jbox *b);
void *box_m_sendbackward(kiv_jbox *b);
void *box_m_canmoveforward(kiv_jbox *b);
void *box_m_canmovebackward(kiv_jbox *b);
void *box_m_startprogress(kiv_jbox *b, void *value);
void *box_m_stopprogress(kiv_jbox *b);

// saved record (jbox_save.cpp)
void *box_m_appendtodictionary(kiv_jbox *b, kiv_dictionary *d);

// inlets and outlets (jbox_lets.cpp)
void *box_m_iosetup(kiv_jbox *b, void *object);
void *box_m_dynlet_begin(kiv_jbox *b);
void *box_m_dynlet_end(kiv_jbox *b);
void *box_m_dynlet_update(kiv_jbox *b);

// text (jbox_text.cpp)
void *box_m_bfixwidth(kiv_jbox *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void *box_m_bfixwidth_text(kiv_jbox *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void *box_m_reline(kiv_jbox *b, kiv_symbol *which, kiv_atom_long n);
void *box_m_settext(kiv_jbox *b, const char *text);
void *box_m_bfont(kiv_jbox *b, kiv_atom_long fontnum, kiv_atom_long size);
void *box_m_fontchanged(kiv_jbox *b, kiv_symbol *attr);
void *box_m_measuretext(kiv_jbox *b, kiv_symbol *which, void *unused, double *ratio);
void *box_m_fontfixwidth(kiv_jbox *b, kiv_symbol *which, kiv_atom_long n, double *ratio);

// drops on a box (jbox_drop.cpp): the methods, and the "droprole" getter
void box_drop_register(kiv_class *c);
kiv_err box_get_droprole(kiv_jbox *b, void *attr, kiv_atom_long *ac, kiv_atom **av);

} // namespace kiv::boxes

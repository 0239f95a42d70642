// The patcher's "moveboxes": boxes moved by an offset in one of their
// rectangles, with the midpoints of the cords between moved boxes.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <unordered_set>

namespace {

bool is_number(const kiv_atom &a)
{
    return a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
}

void *m_moveboxes(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // Failure is the preset result, so a bad argument list reports -1. It becomes 0 once the loop
    // has run, even if no box could be moved.
    atom_setlong(rv, -1);
    if (ac < 4 || av[0].type != KIV_A_SYM || !is_number(av[1]) || !is_number(av[2]))
        return reinterpret_cast<void *>(intptr_t(-1));
    kiv_symbol *attr = av[0].w.s;
    const double dx = atom_getfloat(av + 1), dy = atom_getfloat(av + 2);
    std::unordered_set<void *> moved;
    for (kiv_atom_long i = 3; i < ac; i++) {
        void *b = patcher_atombox(p, av[i]);
        kiv_rect r;
        // A box listed twice moves once. A box whose rectangle can't be read stays out of the set,
        // so its cords keep their shape too.
        if (!b || moved.count(b) || object_attr_get_rect(b, attr, &r) != 0)
            continue;
        moved.insert(b);
        // With an offset of 10 and -5, a box at 100, 50 lands at 110, 45; its size is untouched.
        r.x += dx;
        r.y += dy;
        object_attr_set_rect(b, attr, &r);
    }
    // Only a move of "patching_rect" shifts midpoints. Both ends of a cord must have moved,
    // because a cord with one end left behind cannot simply be translated.
    if (attr == gensym("patching_rect"))
        for (kiv_int32 i = 0, n = linklist_getsize(p->lines); i < n; i++) {
            void *l = linklist_getindex(p->lines, i);
            if (!moved.count(jpatchline_get_box1(l)) || !moved.count(jpatchline_get_box2(l)))
                continue;
            kiv_atom d[2], r;
            atom_setfloat(d, dx);
            atom_setfloat(d + 1, dy);
            object_method_typed(l, gensym("offsetmidpoints"), 2, d, &r);
        }
    atom_setlong(rv, 0);
    return nullptr;
}

} // namespace

void patcher_moveboxes_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_moveboxes), "moveboxes", KIV_A_GIMMEBACK, 0);
}

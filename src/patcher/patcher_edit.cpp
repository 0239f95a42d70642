// The patcher's editing messages that change its box list: "remove" and the
// layering messages ("bringtofront", "sendtoback", "bringforward",
// "sendbackward", "includebg", "excludebg"), and the records of cords.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void *answer(kiv_atom *rv, kiv_atom_long v)
{
    if (rv)
        atom_setlong(rv, v);
    return reinterpret_cast<void *>(intptr_t(v));
}

// The boxes the atoms name, each once, in the order given.
std::vector<void *> named_boxes(kiv_patcher *p, kiv_atom_long ac, kiv_atom *av)
{
    std::vector<void *> out;
    std::unordered_set<void *> seen;
    for (kiv_atom_long i = 0; i < ac && av; i++) {
        void *b = patcher_atombox(p, av[i]);
        if (b && linklist_objptr2index(p->boxes, b) >= 0 && seen.insert(b).second)
            out.push_back(b);
    }
    return out;
}

// The boxes sorted by their place in the box list (back first).
std::vector<void *> by_order(kiv_patcher *p, std::vector<void *> boxes)
{
    std::vector<std::pair<kiv_atom_long, void *>> keyed;
    keyed.reserve(boxes.size());
    for (void *b : boxes)
        keyed.emplace_back(linklist_objptr2index(p->boxes, b), b);
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < keyed.size(); i++)
        boxes[i] = keyed[i].second;
    return boxes;
}

// Each layering message: the box message that moves one box, the order in
// which the boxes take it so their order among themselves stays, and the
// background value set first (-1: none).
struct Layering {
    const char *selector;
    const char *boxmessage;
    bool frontfirst;
    int background;
};

constexpr Layering kLayering[] = {
    {"bringtofront", "bringtofront", false, -1}, {"sendtoback", "sendtoback", true, -1},
    {"bringforward", "bringforward", true, -1},  {"sendbackward", "sendbackward", false, -1},
    {"includebg", "bringtofront", false, 1},     {"excludebg", "sendtoback", true, 0},
};

void *m_layer(kiv_patcher *p, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    const Layering *m = nullptr;
    for (const Layering &l : kLayering)
        if (s == S(l.selector))
            m = &l;
    if (!m)
        return answer(rv, -1);
    std::vector<void *> boxes = by_order(p, named_boxes(p, ac, av));
    if (m->frontfirst)
        std::reverse(boxes.begin(), boxes.end());
    kiv_symbol *move = S(m->boxmessage), *background = S("background");
    for (void *b : boxes) {
        if (object_isnogood(b))
            continue;
        if (m->background >= 0)
            object_attr_setlong(b, background, m->background);
        object_method(b, move);
    }
    return answer(rv, 0);
}

// "remove": frees the boxes the atoms name, and with them their cords.
void *m_remove(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    for (void *b : named_boxes(p, ac, av))
        if (!object_isnogood(b))
            jpatcher_deleteobj(p, b);
    return answer(rv, 0);
}

} // namespace

extern "C" KIV_EXPORT kiv_err jpatcher_linestodictionaries(void *x, kiv_atom_long ac, kiv_atom *av, kiv_atom *out)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || ac < 0 || (ac > 0 && (!av || !out)))
        return KIV_ERR_GENERIC;
    for (kiv_atom_long i = 0; i < ac; i++) {
        atom_setobj(out + i, nullptr);
        void *l = av[i].type == KIV_A_OBJ ? av[i].w.o : nullptr;
        if (!l || object_isnogood(l) || linklist_objptr2index(p->lines, l) < 0)
            continue;
        kiv_dictionary *entry = patcher_line_entry(l);
        if (!entry) {
            for (kiv_atom_long j = 0; j < i; j++)
                if (void *d = atom_getobj(out + j))
                    freeobject(d);
            return KIV_ERR_GENERIC;
        }
        void *record = nullptr;
        if (dictionary_getdictionary(entry, psyms().patchline, &record) == 0 && record)
            dictionary_readonly(static_cast<kiv_dictionary *>(record), 1);
        dictionary_readonly(entry, 1);
        atom_setobj(out + i, entry);
    }
    return 0;
}

void patcher_edit_register(kiv_class *c)
{
    for (const Layering &l : kLayering)
        class_addmethod(c, kmeth(m_layer), l.selector, KIV_A_GIMMEBACK, 0);
    class_addmethod(c, kmeth(m_remove), "remove", KIV_A_GIMMEBACK, 0);
}

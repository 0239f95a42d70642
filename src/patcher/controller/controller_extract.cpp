// A box taken out of its cords: the test and the rejoining.
#include "patcher/controller/controller_extract.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/controller/jpatchercontroller.h"

#include <vector>

namespace {

// Takes a box out of its chain of cords in two parts: a test that answers 1 or 0, and the
// rejoining itself. Both let collect() sort the patcher's cords into those entering the box and
// those leaving it, then work through each pairing of a source with a destination. The rejoining
// connects through the controller, carries the corners over to the new cords and only then removes
// the old ones. It does not run the test itself.
struct Cord {
    void *line;
    void *other; // the source of an incoming cord, the destination of an outgoing one
    kiv_atom_long pin; // its outlet (incoming) or inlet (outgoing) at the other box
    kiv_atom_long own; // its inlet (incoming) or outlet (outgoing) at the box
};

// The cords into and out of the box, collected with a temporary mark.
void collect(void *p, void *box, std::vector<Cord> &in, std::vector<Cord> &out)
{
    kiv_atom a;
    atom_setobj(&a, box);
    // The temporary mark has to be popped again below, so nothing may return between the two
    // calls.
    jpatcher_box_pushtemp(p);
    jpatcher_box_marktemp(p, 1, &a);
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l)) {
        void *b1 = jpatchline_get_box1(l), *b2 = jpatchline_get_box2(l);
        // The incoming test comes first, so a cord from the box to itself is listed once, as
        // incoming.
        if (b2 && jpatcher_box_ismarked(p, b2) && b2 == box)
            in.push_back({l, b1, jpatchline_get_outletnum(l), jpatchline_get_inletnum(l)});
        else if (b1 && jpatcher_box_ismarked(p, b1) && b1 == box)
            out.push_back({l, b2, jpatchline_get_inletnum(l), jpatchline_get_outletnum(l)});
    }
    jpatcher_box_pop(p);
}

std::vector<kiv_atom> midpoints(void *line)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom> v;
    if (object_attr_getvalueof(line, gensym("midpoints"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++) {
            kiv_atom f;
            atom_setfloat(&f, atom_getfloat(av + i));
            v.push_back(f);
        }
    // The atoms were copied into v as floats, so the fetched array is released here whether or not
    // the read succeeded.
    sysmem_freeptr(av);
    return v;
}

// Sends one message for the whole list; an empty list sends none.
void remove_all(void *controller, const std::vector<Cord> &cords)
{
    std::vector<kiv_atom> v;
    for (const Cord &c : cords) {
        kiv_atom a;
        atom_setobj(&a, c.line);
        v.push_back(a);
    }
    if (!v.empty())
        jpatchercontroller_removelines(controller, kiv_atom_long(v.size()), v.data());
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_removelines(void *controller, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom rv;
    // Preset to -1, so a method that leaves the result unset reads as failure.
    atom_setlong(&rv, -1);
    if (!controller || ac < 1 || !av || object_method_typed(controller, gensym("removelines"), ac, av, &rv) != 0)
        return -1;
    return atom_getlong(&rv);
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_canextractbox(void *p, void *box)
{
    auto *b = static_cast<kiv_jbox *>(box);
    if (!p || !b || object_isnogood(b) || jbox_countinlets(b) < 1 || jbox_countoutlets(b) < 1)
        return 0;
    std::vector<Cord> in, out;
    collect(p, box, in, out);
    if (in.empty() || out.empty())
        return 0;
    // Only inlet 0 and outlet 0 may be in use: one cord into inlet 1 is enough for the answer 0.
    for (const Cord &i : in)
        if (i.own > 0)
            return 0;
    for (const Cord &o : out)
        if (o.own > 0)
            return 0;
    for (const Cord &i : in)
        for (const Cord &o : out)
            if (!jbox_canconnect(static_cast<kiv_jbox *>(o.other), static_cast<kiv_jbox *>(i.other), i.pin, o.pin))
                return 0;
    return 1;
}

extern "C" KIV_EXPORT void jpatcher_extractbox(void *p, void *box)
{
    if (!p || !box || object_isnogood(box))
        return;
    void *controller = jpatcher_get_controller(p);
    std::vector<Cord> in, out;
    collect(p, box, in, out);
    for (const Cord &i : in) {
        const std::vector<kiv_atom> mi = midpoints(i.line);
        for (const Cord &o : out) {
            jpatchercontroller_connectobjects(controller, i.other, kiv_int32(i.pin), o.other, kiv_int32(o.pin),
                                              nullptr);
            const std::vector<kiv_atom> mo = midpoints(o.line);
            if (mi.empty() && mo.empty())
                continue;
            // The new cord is found by its ends; null means there is no such cord to shape, and
            // the pair is skipped.
            void *made = jpatcher_findline(p, i.other, i.pin, o.other, o.pin);
            if (!made)
                continue;
            // Corners run from source to destination, so the incoming cord's come first: 4 atoms
            // and 2 atoms give 6.
            std::vector<kiv_atom> all = mi;
            if (!mi.empty() || !mo.empty())
                all.insert(all.end(), mo.begin(), mo.end());
            kiv_atom target;
            atom_setobj(&target, made);
            jpatchercontroller_sendsetattr(controller, 1, &target, gensym("midpoints"), 0, kiv_int32(all.size()),
                                           all.data());
        }
    }
    // The old cords go last because their midpoints are read inside the loops above.
    remove_all(controller, in);
    remove_all(controller, out);
}

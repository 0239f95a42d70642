// References: small read-only dictionaries that name a box (or the object in
// it), a cord or a patcher by id, so that undo records never hold pointers.
// They are resolved again on every use.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

namespace {

// Null and a pointer that object_isnogood rejects both answer null here, so the class of a bad
// object is not asked for and as_reference simply fails on it.
kiv_symbol *classname(void *x)
{
    return x && !object_isnogood(x) ? object_classname(x) : nullptr;
}

kiv_symbol *sym_entry(kiv_dictionary *d, kiv_symbol *key)
{
    kiv_symbol *s = nullptr;
    return dictionary_getsym(d, key, &s) == 0 ? s : nullptr;
}

// A missing entry reads as 0, so a reference without isfirstin means the box itself and
// makereference writes that entry only when it is 1.
kiv_atom_long long_entry(kiv_dictionary *d, kiv_symbol *key)
{
    kiv_atom_long v = 0;
    return dictionary_getlong(d, key, &v) == 0 ? v : 0;
}

// The class name is the whole test: a dictionary with none of the expected entries still counts as
// a reference, and its callers then find no type in it.
kiv_dictionary *as_reference(void *x)
{
    return classname(x) == psyms().dictionary ? static_cast<kiv_dictionary *>(x) : nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_dictionary *jpatchercontroller_makereference(void *owner, void *obj)
{
    if (!owner || !obj || object_isnogood(obj))
        return nullptr;
    const PatcherSyms &s = psyms();
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    kiv_symbol *cls = object_classname(obj);
    // A cord is named by its two ends: both box ids with the outlet and inlet numbers. An end
    // without an id is stored as the empty symbol, so all four entries are present.
    if (cls == s.jpatchline) {
        kiv_symbol *id1 = jbox_get_id(jpatchline_get_box1(obj)), *id2 = jbox_get_id(jpatchline_get_box2(obj));
        dictionary_appendsym(d, s.type, s.jpatchline);
        dictionary_appendsym(d, s.box1, id1 ? id1 : s.empty);
        dictionary_appendlong(d, s.outletnum, jpatchline_get_outletnum(obj));
        dictionary_appendsym(d, s.box2, id2 ? id2 : s.empty);
        dictionary_appendlong(d, s.inletnum, jpatchline_get_inletnum(obj));
        return d;
    }
    // Tested before the box ids, so a patcher that sits in a box is named by its own patcherid and
    // not by that box.
    if (kiv_patcher *p = patcher_cast(obj)) {
        dictionary_appendsym(d, s.type, s.jpatcher);
        dictionary_appendsym(d, s.id, p->patcherid);
        return d;
    }
    kiv_symbol *id = jbox_get_id(obj);
    bool inner = false;
    // An object without an id of its own borrows the id of the box around it. If that box is "b3",
    // the reference holds id "b3" and isfirstin 1, while a reference to the box holds only the id.
    if (!id || !id->name[0]) {
        id = jbox_get_id(jpatcher_objectbox(obj));
        inner = true;
    }
    if (!id || !id->name[0]) {
        freeobject(d);
        return nullptr;
    }
    dictionary_appendsym(d, s.type, s.jbox);
    dictionary_appendsym(d, s.id, id);
    if (inner)
        dictionary_appendlong(d, s.isfirstin, 1);
    return d;
}

extern "C" KIV_EXPORT void *jpatcher_resolvereference(void *p, void *ref)
{
    kiv_dictionary *d = as_reference(ref);
    // What is not a dictionary comes back unchanged, so a caller may pass either a reference or
    // the object itself.
    if (!d)
        return ref;
    const PatcherSyms &s = psyms();
    kiv_symbol *type = sym_entry(d, s.type);
    if (type == s.jbox) {
        void *box = jpatcher_getboxbyid(p, sym_entry(d, s.id));
        if (box && long_entry(d, s.isfirstin))
            return jbox_get_object(box);
        return box;
    }
    // The cord is looked up by its ends, so one deleted and drawn again between the same outlet
    // and inlet is found under the old reference.
    if (type == s.jpatchline) {
        void *b1 = jpatcher_getboxbyid(p, sym_entry(d, s.box1));
        void *b2 = jpatcher_getboxbyid(p, sym_entry(d, s.box2));
        return jpatcher_findline(p, b1, long_entry(d, s.outletnum), b2, long_entry(d, s.inletnum));
    }
    if (type == s.jpatcher)
        return patcher_fromid(sym_entry(d, s.id));
    return nullptr;
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_samereference(void *a, void *b)
{
    // Covers equal pointers of whatever kind, two nulls included. Past this point both sides must
    // be references.
    if (a == b)
        return 1;
    kiv_dictionary *x = as_reference(a), *y = as_reference(b);
    if (!x || !y)
        return 0;
    const PatcherSyms &s = psyms();
    kiv_symbol *type = sym_entry(x, s.type);
    if (!type || type != sym_entry(y, s.type))
        return 0;
    // isfirstin is not compared: a box and the object in it count as the same here.
    if (type == s.jbox)
        return sym_entry(x, s.id) && sym_entry(x, s.id) == sym_entry(y, s.id);
    if (type == s.jpatchline)
        return sym_entry(x, s.box1) == sym_entry(y, s.box1) && sym_entry(x, s.box2) == sym_entry(y, s.box2) &&
               long_entry(x, s.outletnum) == long_entry(y, s.outletnum) &&
               long_entry(x, s.inletnum) == long_entry(y, s.inletnum);
    return 0;
}

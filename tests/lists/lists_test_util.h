// Helpers of the list tests: an owner object that answers the playlist's and
// the calendar rows' messages and records what it hears, a view that takes a
// contained component as a patcher view does, and a drag object.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "ui/lists/lists_testing.h"

#include <cstddef>
#include <string>
#include <vector>

namespace liststest {

inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Several handlers fill this by position, as in {"dropfiles", where, flag, ac}, so the order
// selector, a, b, count must not change. What each number means depends on the message.
struct Heard {
    std::string selector;
    kiv_atom_long a = 0, b = 0, count = 0;
    double x = 0, y = 0;
    std::vector<std::string> names{};
};

struct Owner {
    // The object header comes first because the kernel treats a pointer to the Owner as a pointer
    // to its object.
    kiv_object ob;
    // A pointer, because object_alloc runs no C++ constructors; the make functions create the
    // vector and o_free deletes it.
    std::vector<Heard> *heard;
    kiv_atom_long items;
    void *host;             // refreshed inside "itemmousedown" and "dropfiles" when set
    kiv_symbol *dragrole;
    // Borrowed, not copied: the test must keep the string alive while rows can ask for it.
    const char *entryName;  // the calendar entry's name (null: none)
    kiv_atom_long dragAnswer;
    struct kiv_jpopupmenu *menu; // the contextual menu (null: none)
};

inline void hear(Owner *x, Heard h)
{
    x->heard->push_back(std::move(h));
}

// The count travels in the pointer-sized return value, not through an argument.
inline void *o_getnumitems(Owner *x)
{
    return reinterpret_cast<void *>(x->items);
}

// The row messages share one signature and do not carry their own name, so each N yields a
// separate function that knows its selector from the table below.
template <int N>
struct RowMessage {
    static void *fn(Owner *x, kiv_atom_long row, kiv_pt *pt, double *width, kiv_atom_long *mods);
};

// The position in this table is the N of the handler registered for it. Entry 0 must stay
// "itemmousedown", because the handler refreshes the host only for N == 0.
inline const char *kRowSelectors[] = {"itemmousedown",   "itemmouseup",       "itemmousemove",
                                      "itemmouseenter",  "itemmouseexit",     "wantsmouseclick",
                                      "wantsmousedrag",  "itemdoubleclicked", "itemdragged",
                                      "itemclicked"};

template <int N>
void *RowMessage<N>::fn(Owner *x, kiv_atom_long row, kiv_pt *pt, double *width, kiv_atom_long *mods)
{
    Heard h;
    h.selector = kRowSelectors[N];
    h.a = row;
    h.x = pt->x;
    h.y = pt->y;
    h.b = *mods;
    hear(x, h);
    // The refresh runs while the sender is still inside its own call. Reading width afterwards
    // checks that the pointer it passed outlives the rebuild of its rows.
    if (N == 0 && x->host) {
        object_method(x->host, S("refresh"));
        // an owner may still read what it was given
        x->heard->back().count = kiv_atom_long(*width);
    }
    return reinterpret_cast<void *>(1);
}

inline void *o_dropfiles(Owner *x, kiv_atom_long where, kiv_atom_long flag, kiv_atom_long ac, kiv_atom *av)
{
    // Here a is the place and b the flag; the names are copied out of the atoms before the host
    // refreshes.
    Heard h{"dropfiles", where, flag, ac};
    for (kiv_atom_long i = 0; i < ac; i++)
        h.names.push_back(atom_getsym(&av[i])->name);
    hear(x, h);
    if (x->host)
        object_method(x->host, S("refresh"));
    return reinterpret_cast<void *>(1);
}

inline void *o_acceptsdrag(Owner *x, kiv_atom_long, kiv_atom_long, void *)
{
    hear(x, {"item_acceptsdrag"});
    return reinterpret_cast<void *>(1);
}

inline void *o_dragdrop(Owner *x, kiv_atom_long flag, kiv_atom_long where, void *)
{
    // The flag arrives first for this message, so a is the flag and b the place, the reverse of
    // "dropfiles".
    hear(x, {"item_dragdrop", flag, where});
    return nullptr;
}

inline void *o_getdragdescription(Owner *x, kiv_atom_long index, kiv_symbol **role, kiv_symbol **name)
{
    // Role and name are filled in even when dragAnswer is 0; only the return value tells the
    // caller whether the drag is accepted.
    hear(x, {"getdragdescription", index});
    *role = S("file");
    *name = S("entry");
    return reinterpret_cast<void *>(x->dragAnswer);
}

inline void *o_calendar_dragdescription(Owner *x, void *, kiv_atom_long index, kiv_symbol **role, kiv_symbol **name)
{
    // Drops the category key and forwards, so both kinds of owner record the same selector and
    // index.
    return o_getdragdescription(x, index, role, name);
}

inline void *o_setname(Owner *x, kiv_symbol *name)
{
    hear(x, {"setname"});
    // A null name is recorded as an empty string, so the record always has one name.
    x->heard->back().names.push_back(name ? name->name : "");
    return nullptr;
}

inline void *o_paintitem(Owner *x, void *, kiv_atom_long index, kiv_atom_long position, double w, double h)
{
    // Here a is the index and b the position, while x and y carry the width and height.
    Heard r{"paintitem", index, position};
    r.x = w;
    r.y = h;
    hear(x, r);
    return nullptr;
}

// Answers the same name for every index and records nothing, so painting calendar entries leaves
// the owner's log untouched.
inline void *o_getitemincategory(Owner *x, void *, kiv_atom_long, const char **name, kiv_symbol **kind, void *)
{
    *name = x->entryName;
    *kind = nullptr;
    return nullptr;
}

inline void *o_getcontextualmenu(Owner *x, kiv_atom_long index, void **menu, void **owner)
{
    hear(x, {"getcontextualmenu", index});
    *menu = x->menu;
    *owner = x;
    return nullptr;
}

inline void *o_contextualmenuresult(Owner *x, kiv_atom_long index, kiv_atom_long result)
{
    hear(x, {"contextualmenuresult", index, result});
    return nullptr;
}

inline void o_free(Owner *x)
{
    // Only the log belongs to the owner; host, menu and entryName are left to whoever set them.
    delete x->heard;
}

inline Owner *make_owner(kiv_atom_long items, kiv_atom_long dragAnswer = 1)
{
    // The static initialiser registers the class on the first call only; later calls reuse it.
    static kiv_class *k = [] {
        kiv_class *c = class_new("liststest_owner", nullptr, kmeth(o_free), sizeof(Owner), nullptr, 0);
        // No argument types are declared for these handlers, so each signature has to match
        // exactly what the sender passes.
        class_addmethod(c, kmeth(o_getnumitems), "getnumitems", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<0>::fn), kRowSelectors[0], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<1>::fn), kRowSelectors[1], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<2>::fn), kRowSelectors[2], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<3>::fn), kRowSelectors[3], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<4>::fn), kRowSelectors[4], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<5>::fn), kRowSelectors[5], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<6>::fn), kRowSelectors[6], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<7>::fn), kRowSelectors[7], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<8>::fn), kRowSelectors[8], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(RowMessage<9>::fn), kRowSelectors[9], KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_dropfiles), "dropfiles", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_acceptsdrag), "item_acceptsdrag", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_dragdrop), "item_dragdrop", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_getdragdescription), "getdragdescription", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_setname), "setname", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_paintitem), "paintitem", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_getitemincategory), "getitemincategory", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_getcontextualmenu), "getcontextualmenu", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_contextualmenuresult), "contextualmenuresult", KIV_A_CANT, 0);
        // The attribute works directly on the field by its offset, so a test can read dragrole
        // from the struct after the code under test sets it.
        class_addattr(c, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr, offsetof(Owner, dragrole)));
        class_register(S("nobox"), c);
        return c;
    }();
    auto *o = static_cast<Owner *>(object_alloc(k));
    // Every field is set by hand, since no constructor runs; a message arriving before heard
    // exists would write through a bad pointer.
    o->heard = new std::vector<Heard>;
    o->items = items;
    o->host = nullptr;
    o->dragrole = S("");
    o->entryName = nullptr;
    o->dragAnswer = dragAnswer;
    o->menu = nullptr;
    return o;
}

// The calendar's owner: the drag description takes the category key first.
inline Owner *make_calendar_owner()
{
    static kiv_class *k = [] {
        // A class of its own, because "getdragdescription" has a different signature here and one
        // class cannot answer both forms.
        kiv_class *c = class_new("liststest_calendarowner", nullptr, kmeth(o_free), sizeof(Owner), nullptr, 0);
        class_addmethod(c, kmeth(o_getitemincategory), "getitemincategory", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(o_calendar_dragdescription), "getdragdescription", KIV_A_CANT, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    auto *o = static_cast<Owner *>(object_alloc(k));
    o->heard = new std::vector<Heard>;
    o->items = 0;
    o->host = nullptr;
    o->dragrole = S("");
    o->entryName = nullptr;
    o->dragAnswer = 1;
    o->menu = nullptr;
    return o;
}

// Lists the selectors in order of arrival, so a test can compare the whole conversation at once.
inline std::vector<std::string> selectors(Owner *o)
{
    std::vector<std::string> out;
    for (const auto &h : *o->heard)
        out.push_back(h.selector);
    return out;
}

// A view that takes the contained component and deletes it when told to.
struct View {
    kiv_object ob;
    // Owned by the view once set: v_free deletes it if it is not null, so code that deletes it
    // earlier must clear the field.
    void *component;
    void *owner;
};

inline void *v_setcontained(View *v, void *owner, void *component)
{
    v->owner = owner;
    v->component = component;
    return nullptr;
}

inline void *v_getcomponent(View *)
{
    return nullptr;
}

// Screen points are canvas points moved by (100, 200).
inline void *v_canvastoscreen(View *, double x, double y, kiv_int32 *sx, kiv_int32 *sy)
{
    *sx = kiv_int32(x) + 100;
    *sy = kiv_int32(y) + 200;
    // The casts drop the fraction before the shift: canvas (10.7, 5.2) becomes screen (110, 205).
    return nullptr;
}

inline void v_free(View *v)
{
    if (v->component)
        kiv_lists_test_delete_component(v->component);
}

inline View *make_view()
{
    static kiv_class *k = [] {
        kiv_class *c = class_new("liststest_view", nullptr, kmeth(v_free), sizeof(View), nullptr, 0);
        class_addmethod(c, kmeth(v_setcontained), "setcontainedcomponent", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(v_getcomponent), "getcomponent", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(v_canvastoscreen), "canvastoscreen", KIV_A_CANT, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    auto *v = static_cast<View *>(object_alloc(k));
    // Cleared so that freeing a view that never received a component deletes nothing.
    v->component = nullptr;
    v->owner = nullptr;
    return v;
}

// The view frees its contained component, then tells the host.
inline void free_contained(View *v, void *host)
{
    kiv_lists_test_delete_component(v->component);
    // Cleared before the host is told, so that a later free of the view does not delete the
    // component twice.
    v->component = nullptr;
    object_method(host, S("freepatcherview"), v);
}

inline void *new_host(void *owner, bool withGrid)
{
    // The grid choice is passed as a pointer-sized 1 or 0, like the other untyped arguments.
    return object_new(S("nobox"), S("draglist"), owner, reinterpret_cast<void *>(withGrid ? 1 : 0));
}

} // namespace liststest

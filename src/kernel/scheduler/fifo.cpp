// The fifo: a kernel linked list of items, most recent first, cut at its
// capacity after each push.
#include <kiv/kiv_class.h>
#include <kiv/kiv_fifo.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <mutex>

// Keeps a bounded, most-recent-first list of symbols on top of a linked list. A push inserts at
// index 0 and cuts the last index once the size passes `capacity`, so the item pushed or touched
// longest ago goes first. A touch removes the item and pushes it again, and the atom calls turn
// atoms into symbols before taking one of these two paths. `notowned`, set to 1 by fifo_new,
// decides how items are treated when they are cut or cleared.
struct kiv_fifo {
    kiv_object ob;
    kiv_linklist *list;
    kiv_int32 capacity;
    kiv_int32 notowned;
};

namespace {

kiv_class *g_class = nullptr;
std::once_flag g_once;

// Used by both fifo_new and fifo_clear, so a replacement list carries the same flag as the first
// one.
kiv_linklist *new_list(kiv_int32 notowned)
{
    kiv_linklist *l = linklist_new();
    if (l && notowned)
        linklist_flags(l, KIV_LL_NOTOBJ);
    return l;
}

// An atom that is neither a symbol nor a usable string object becomes the empty symbol; it is not
// skipped.
kiv_symbol *atom_to_symbol(const kiv_atom &a)
{
    if (a.type == KIV_A_SYM && a.w.s)
        return a.w.s;
    if (a.type == KIV_A_OBJ && a.w.o && !object_isnogood(a.w.o) && object_classname(a.w.o) == gensym("string")) {
        const char *t = string_getptr(reinterpret_cast<kiv_string *>(a.w.o));
        return gensym(t ? t : "");
    }
    return gensym("");
}

} // namespace

extern "C" KIV_EXPORT kiv_fifo *fifo_new(kiv_int32 capacity)
{
    fifo_initclass();
    auto *x = static_cast<kiv_fifo *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->notowned = 1; // the items are symbols
    x->list = new_list(x->notowned);
    x->capacity = capacity;
    // fifo_free returns at once on a null list, so the half-built object can go through
    // object_free.
    if (!x->list) {
        object_free(x);
        return nullptr;
    }
    return x;
}

extern "C" KIV_EXPORT void *fifo_push(kiv_fifo *x, void *item)
{
    if (!x || !x->list)
        return nullptr;
    linklist_insertindex(x->list, item, 0);
    const kiv_atom_long n = linklist_getsize(x->list);
    // With capacity 3, the fourth push gives n = 4 and index 3 is cut. The n == 0 test keeps a
    // negative capacity from leading to index -1 when the list is still empty.
    if (n <= x->capacity || n == 0)
        return nullptr;
    void *oldest = linklist_getindex(x->list, n - 1);
    if (x->notowned)
        linklist_chuckindex(x->list, n - 1);
    else
        linklist_deleteindex(x->list, n - 1);
    return oldest;
}

// An item already in front stays put. One further back is taken out first so that it is not listed
// twice, and an item not found is simply pushed, which may cut the oldest.
extern "C" KIV_EXPORT void *fifo_touch(kiv_fifo *x, void *item)
{
    if (!x || !x->list)
        return nullptr;
    const kiv_atom_long i = linklist_objptr2index(x->list, item);
    if (i == 0)
        return nullptr;
    if (i > 0)
        linklist_chuckindex(x->list, i);
    return fifo_push(x, item);
}

extern "C" KIV_EXPORT void fifo_pushatoms(kiv_fifo *x, kiv_atom_long count, const kiv_atom *atoms, kiv_int32 flags)
{
    if (!x || !atoms || count <= 0)
        return;
    for (kiv_atom_long k = 0; k < count; k++) {
        // Without KIV_FIFO_FORWARD the walk runs from the end: a b c is pushed as c, b, a, so the
        // list reads a b c.
        const kiv_atom &a = atoms[(flags & KIV_FIFO_FORWARD) ? k : count - 1 - k];
        kiv_symbol *s = atom_to_symbol(a);
        if (flags & KIV_FIFO_TOUCH)
            fifo_touch(x, s);
        else
            fifo_push(x, s);
    }
}

// Leaves both outputs untouched when the list is empty or memory runs out, so the caller must
// preset them; fifo_getarray zeroes them first.
extern "C" KIV_EXPORT void fifo_getatoms(kiv_fifo *x, kiv_atom_long *count, kiv_atom **atoms)
{
    if (!x || !x->list || !count || !atoms)
        return;
    const kiv_atom_long n = linklist_getsize(x->list);
    if (n <= 0)
        return;
    auto *out = static_cast<kiv_atom *>(sysmem_newptrclear(n * kiv_atom_long(sizeof(kiv_atom))));
    if (!out)
        return;
    for (kiv_atom_long i = 0; i < n; i++) {
        out[i].type = KIV_A_SYM;
        out[i].w.s = static_cast<kiv_symbol *>(linklist_getindex(x->list, i));
    }
    *count = n;
    *atoms = out;
}

extern "C" KIV_EXPORT void fifo_getarray(kiv_fifo *x, kiv_atom_long *count, void ***array)
{
    if (!count || !array)
        return;
    *count = 0;
    *array = nullptr;
    if (!x || !x->list)
        return;
    const kiv_atom_long n = linklist_getsize(x->list);
    if (n <= 0)
        return;
    auto *out = static_cast<void **>(sysmem_newptr(n * kiv_atom_long(sizeof(void *))));
    if (!out)
        return;
    const kiv_atom_long got = linklist_makearray(x->list, out, n);
    *count = got;
    *array = out;
}

extern "C" KIV_EXPORT kiv_int32 fifo_contains(kiv_fifo *x, void *item)
{
    return x && x->list && linklist_objptr2index(x->list, item) >= 0 ? 1 : 0;
}

extern "C" KIV_EXPORT void fifo_clear(kiv_fifo *x)
{
    if (!x || !x->list)
        return;
    if (!x->notowned) {
        linklist_clear(x->list);
        return;
    }
    linklist_chuck(x->list);
    x->list = new_list(x->notowned);
}

extern "C" KIV_EXPORT void fifo_free(kiv_fifo *x)
{
    if (!x || !x->list)
        return;
    if (!x->notowned)
        linklist_clear(x->list);
    linklist_chuck(x->list);
    x->list = nullptr;
}

extern "C" KIV_EXPORT void fifo_initclass(void)
{
    std::call_once(g_once, [] {
        g_class = class_new("fifo", reinterpret_cast<kiv_method>(fifo_new), reinterpret_cast<kiv_method>(fifo_free),
                            sizeof(kiv_fifo), nullptr, KIV_A_CANT, 0);
        if (g_class)
            class_register(gensym("nobox"), g_class);
    });
}

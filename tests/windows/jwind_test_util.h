// Helpers of the window-object tests: a stand-in for a patcher's view (the
// assoc of a jwind) that shows one patcher, records what it is asked, saves
// through the patcher and closes by freeing its window as a document does;
// and a window made for it.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "ui/windows/jwind.h"

#include <cstring>
#include <string>
#include <vector>

namespace jwtest {

// The same name gives the same symbol pointer, and rect_of relies on that when it compares names
// with ==.
inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The kiv_object header comes first so the kernel can treat a View as an object. Its memory comes
// from object_alloc, which runs no C++ constructors, so the log is a pointer made in make_view.
// The patcher is borrowed: neither view_free nor free_view frees it.
struct View {
    kiv_object ob;
    void *patcher;
    void *wind;
    double rect[4];
    double windowrect[4];
    kiv_int32 listwindow;
    kiv_int32 visible;
    std::vector<std::string> *log;
    kiv_int32 forbid;
    kiv_int32 refcountoverride;
};

// One getter serves six attributes. It asks the attribute for its name and reads the patcher's
// attribute of the same name, so the view keeps no copy and a change in the patcher shows at the
// next read.
inline kiv_err patcher_attr_get(View *v, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_symbol *name = static_cast<kiv_symbol *>(object_method(attr, S("getname")));
    return object_attr_getvalueof(v->patcher, name, ac, av);
}

inline kiv_err patcher_attr_set(View *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC; // as the patcher's own: the window cleans through "clean"
}

// Any name but "rect" gives windowrect, so this suits just the two attributes registered with
// rect_get and rect_set.
inline double *rect_of(View *v, void *attr)
{
    kiv_symbol *name = static_cast<kiv_symbol *>(object_method(attr, S("getname")));
    return name == S("rect") ? v->rect : v->windowrect;
}

inline kiv_err rect_get(View *v, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    // Nonzero means there is no room for the four atoms, so *av must not be written.
    if (atom_alloc_array(4, ac, av, &alloc))
        return KIV_ERR_GENERIC;
    const double *r = rect_of(v, attr);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, r[i]);
    *ac = 4;
    return 0;
}

inline kiv_err rect_set(View *v, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    double *r = rect_of(v, attr);
    // A short list changes just its leading values: two atoms move x and y and leave the width and
    // height.
    for (int i = 0; i < 4 && i < ac; i++)
        r[i] = atom_getfloat(av + i);
    return 0;
}

// Null from index 1 on ends a caller's walk over the patchers after the first one.
inline void *view_subpatcher(View *v, kiv_atom_long index, void *)
{
    return index == 0 ? v->patcher : nullptr;
}

inline void *view_close(View *v)
{
    v->log->push_back("close");
    void *w = v->wind;
    // Cleared before the free, so a "getwind" during it answers null, a second "close" only logs,
    // and free_view does not free the window again.
    v->wind = nullptr;
    if (w)
        object_free(w);
    return nullptr;
}

inline void *view_getwind(View *v)
{
    return v->wind;
}

inline void *view_forbidclose(View *v)
{
    // Widened to pointer size first, because the method's result travels as a pointer.
    return reinterpret_cast<void *>(intptr_t(v->forbid));
}

inline void *view_refcountoverride(View *v)
{
    return reinterpret_cast<void *>(intptr_t(v->refcountoverride));
}

// The path id and the flag arrive in pointer-sized arguments and are narrowed here. A null name is
// logged as empty text but handed on as null; name "a" with flag 1 logs "saveto a 1".
inline void *view_saveto(View *v, const char *name, void *path, void *flag)
{
    v->log->push_back(std::string("saveto ") + (name ? name : "") + " " + std::to_string(intptr_t(flag)));
    return reinterpret_cast<void *>(intptr_t(jpatcher_saveto(v->patcher, nullptr, name, short(intptr_t(path)))));
}

inline void *view_getdefext(View *, char *ext)
{
    // The caller's buffer must hold 8 bytes: seven characters and the terminating zero.
    std::strcpy(ext, ".kivpat");
    return nullptr;
}

inline void *view_window(View *v, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    v->log->push_back("window");
    if (v->wind)
        object_method_typed(v->wind, s, ac, av, nullptr);
    return nullptr;
}

inline void view_free(View *v)
{
    delete v->log;
}

inline kiv_class *view_class()
{
    // A function-local static, so the class is built and registered once, at the first call.
    static kiv_class *c = [] {
        kiv_class *k = class_new("jwtest_view", nullptr, kmeth(view_free), sizeof(View), nullptr, 0);
        // The names must match the patcher's own attributes, since patcher_attr_get looks them up
        // there by name.
        for (const char *name : {"dirty", "title", "name", "filename", "filepath", "savefilepath"})
            class_addattr(k, attribute_new(name, S(name == std::string("dirty") ? "char" : "symbol"), 0,
                                           kmeth(patcher_attr_get), kmeth(patcher_attr_set)));
        class_addattr(k, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr, offsetof(View, patcher)));
        for (const char *name : {"rect", "windowrect"})
            class_addattr(k, attribute_new(name, S("float64"), 0, kmeth(rect_get), kmeth(rect_set)));
        class_addattr(k, attr_offset_new("listwindow", S("long"), 0, nullptr, nullptr, offsetof(View, listwindow)));
        class_addattr(k, attr_offset_new("visible", S("long"), 0, nullptr, nullptr, offsetof(View, visible)));
        // KIV_A_CANT methods get raw C arguments, not atoms, so a caller must pass exactly the
        // types of the function's signature.
        class_addmethod(k, kmeth(view_subpatcher), "subpatcher", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_close), "close", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_getwind), "getwind", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_forbidclose), "forbidclose", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_refcountoverride), "refcountoverride", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_saveto), "saveto", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_getdefext), "getdefext", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A view of a patcher with its jwind (made hidden); windowrect as given.
inline View *make_view(void *patcher, double x = 0, double y = 0, double w = 400, double h = 300)
{
    auto *v = static_cast<View *>(object_alloc(view_class()));
    v->patcher = patcher;
    v->windowrect[0] = x;
    v->windowrect[1] = y;
    v->windowrect[2] = w;
    v->windowrect[3] = h;
    v->listwindow = 1;
    v->visible = 1;
    // The log must exist before the window is made, because the view's methods append to it
    // without a check.
    v->log = new std::vector<std::string>;
    kiv_atom a;
    atom_setobj(&a, v);
    // Made last: the window gets the view as its argument, and by now the fields that the view's
    // methods answer from are set.
    v->wind = object_new_typed(S("nobox"), S("jwind"), 1, &a);
    return v;
}

// The view and its window go (the window first when still there).
inline void free_view(View *v)
{
    // Null here means view_close has already freed the window.
    if (v->wind)
        object_free(v->wind);
    object_free(v);
}

// The patcher is marked, not the view; the view's "dirty" attribute then reads the mark through
// patcher_attr_get.
inline void make_dirty(void *patcher)
{
    object_method(patcher, S("dirty"));
}

} // namespace jwtest

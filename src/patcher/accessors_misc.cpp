// The system font, help and reference pages by class name, and the small
// object questions of the patcher code ("understands", an object of a class,
// a method unless it always answers false, the clipboard's data kinds).
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstdio>
#include <cstring>

// Answers small queries for the patcher through kernel calls, keeping nothing between calls but
// the font symbol. Help and reference requests for a box both reduce it to its class name and hand
// that to the by-name function. The class and method lookups test the pointer with object_isnogood
// before using it, and a failed test gives null.
extern "C" KIV_EXPORT kiv_symbol *systemfontsym(void)
{
    // The lambda runs on the first call only. The loop drops its results, since it just enters the
    // sibling names in the symbol table.
    static kiv_symbol *const sym = [] {
        for (const char *s : {"Lato Heavy", "Lato Italic", "Lato Heavy Italic"})
            gensym(s);
        return gensym("Lato Regular");
    }();
    return sym;
}

extern "C" KIV_EXPORT const char *systemfontname(void)
{
    return quotestring(systemfontsym()->name);
}

extern "C" KIV_EXPORT void classname_openhelp(const char *classname)
{
    if (!classname)
        return;
    char help[1024];
    help[0] = 0;
    char mapped[256];
    mapped[0] = 0;
    kiv_symbol *cls = gensym(classname);
    // A name table entry wins, then the file name of the box class, then classname itself.
    if (nametab_lookup(mapped, cls) && mapped[0]) {
        nametab_getextra(cls);
        std::snprintf(help, sizeof help, "%s", mapped);
    } else if (kiv_class *c = class_getifloaded(gensym("box"), gensym(classname)); c && c->c_filename) {
        std::snprintf(help, sizeof help, "%s", c->c_filename->name);
    } else {
        std::snprintf(help, sizeof help, "%s", classname);
    }
    error("no help file found for %s", help);
}

extern "C" KIV_EXPORT void classname_openrefpage(const char *classname)
{
    if (classname)
        object_refpage_resolve_classname(gensym(classname));
}

extern "C" KIV_EXPORT void jbox_openhelp(void *x)
{
    kiv_symbol *cls = x && !object_isnogood(x) ? object_classname(x) : nullptr;
    if (!cls || !cls->name[0])
        return;
    // The early return stands before this call, so each begin is matched by its end.
    eventcontext_begin(12, 0, 0, x);
    classname_openhelp(cls->name);
    eventcontext_end();
}

extern "C" KIV_EXPORT void jbox_openrefpage(void *x)
{
    kiv_symbol *cls = x && !object_isnogood(x) ? object_classname(x) : nullptr;
    if (cls && cls->name[0])
        classname_openrefpage(cls->name);
}

// The live-object registry decides what is an object; the pointer is never
// read before it says so.
extern "C" KIV_EXPORT kiv_atom_long object_understands(void *x, kiv_symbol *selector)
{
    return kiv_understands_reply(x, selector) != 0 ? 1 : 0;
}

extern "C" KIV_EXPORT void *atom_getobjectofclass(const kiv_atom *a, kiv_symbol *classname)
{
    // The type test comes first because w is a union, and w.o means an object only for KIV_A_OBJ.
    if (!a || a->type != KIV_A_OBJ || !a->w.o || object_isnogood(a->w.o))
        return nullptr;
    // Symbols are unique, so comparing pointers compares names; the match is exact.
    return object_classname(a->w.o) == classname ? a->w.o : nullptr;
}

extern "C" KIV_EXPORT kiv_method object_getmethod_unlessfalse(void *x, kiv_symbol *selector)
{
    if (!x || object_isnogood(x))
        return nullptr;
    kiv_method m = object_getmethod(x, selector);
    // Callers get null both for a bad object and for the always-false method.
    return m == reinterpret_cast<kiv_method>(&method_false) ? nullptr : m;
}

extern "C" KIV_EXPORT kiv_atom_long clipboard_getdatatypes(void)
{
    void *clip = object_new(psyms().nobox, gensym("clipboard"));
    if (!clip)
        return 0;
    // The method returns its bits as a pointer value, not an address: text holding a dictionary
    // gives 1 | 4, read back as 5. The number therefore outlives the object freed next.
    auto kinds = kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(clip, gensym("datatypes"))));
    freeobject(clip);
    return kinds;
}

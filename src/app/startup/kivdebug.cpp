// The debug-statistics object "kivdebug": one attribute "enabledebug", and
// one attribute of type "atom" added per published value while it is on.
// No start-up step makes the object: the first kivdebug_get does.
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_debug.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "app/startup/app_startup.h"
#include "containers/hooks.h"

#include <cstdarg>
#include <cstddef>

namespace {

// Publishes named statistics as attributes of one object, reached through g_debug. A value passes
// the check in debugging(), gets an attribute if its name is new, and is then stored; the
// formatted variant first turns its arguments into atoms and takes the same path. Class and object
// are made on demand, and until then publishing does nothing, because debugging() tests g_class
// before it would call kivdebug_get.
struct t_kivdebug {
    kiv_object ob;
    char enabledebug;
    void *obex;
};

kiv_class *g_class = nullptr;
t_kivdebug *g_debug = nullptr;

void kivdebug_initclass()
{
    if (g_class)
        return;
    kiv_class *c = class_new("kivdebug", kmeth(kivdebug_new), nullptr, sizeof(t_kivdebug), nullptr, 0);
    if (!c)
        return;
    class_obexoffset_set(c, kiv_int32(offsetof(t_kivdebug, obex)));
    class_addattr(c, attr_offset_new("enabledebug", gensym("char"), 0, nullptr, nullptr,
                                     kiv_uint32(offsetof(t_kivdebug, enabledebug))));
    // g_class is set only once registration succeeds, so after a failure it stays null and the
    // next call tries again.
    if (class_register(gensym("nobox"), c) == 0)
        g_class = c;
}

} // namespace

extern "C" KIV_EXPORT void *kivdebug_new(void)
{
    kivdebug_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<t_kivdebug *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->enabledebug = 0;
    object_register(gensym("nobox"), symbol_unique(), x);
    g_debug = x;
    gensym("kivdebug")->thing = &x->ob;
    return x;
}

extern "C" KIV_EXPORT void *kivdebug_get(void)
{
    if (!g_debug)
        kivdebug_new();
    return g_debug;
}

extern "C" KIV_EXPORT char kivdebug_isenabled(void)
{
    // Asking does not make the object: before the first kivdebug_get the answer is 0.
    return g_debug ? g_debug->enabledebug : 0;
}

namespace {

bool debugging()
{
    return g_class && kivdebug_get() && g_debug->enabledebug;
}

} // namespace

extern "C" KIV_EXPORT kiv_err kivdebug_setattr(kiv_symbol *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (!attr || !debugging())
        return -1;
    // The attribute is added on a name's first use only: publishing 3 and then 5 under one name
    // adds it once and leaves 5.
    if (!object_attr_get(g_debug, attr)) {
        const kiv_err e = object_addattr(g_debug, attribute_new(attr->name, gensym("atom"), 0, nullptr, nullptr));
        if (e != 0)
            return e;
    }
    return object_attr_setvalueof(g_debug, attr, ac, av);
}

extern "C" KIV_EXPORT kiv_err kivdebug_setattr_format(kiv_symbol *attr, const char *fmt, ...)
{
    // Being switched off counts as success here, while kivdebug_setattr answers -1; the test also
    // spares the formatting work.
    if (!attr || !fmt || !debugging())
        return 0;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    va_list ap;
    va_start(ap, fmt);
    const kiv_err made = atom_vsetformat(&ac, &av, fmt, ap);
    va_end(ap);
    if (made != 0)
        return made;
    const kiv_err r = kivdebug_setattr(attr, ac, av);
    // The atoms made by the formatting are released only after the attribute has been set from
    // them.
    sysmem_freeptr(av);
    return r;
}

void kivdebug_fill_hooks()
{
    // The lambda captures nothing, so it needs no state beyond the globals. The cast fixes the
    // type passed through the ellipsis, where the compiler cannot convert to what the format
    // expects.
    kiv::container_hooks.debug_statistic = [](const char *name, kiv_atom_long value) {
        // published only while the debug object exists and is on
        if (g_debug && g_debug->enabledebug)
            kivdebug_setattr_format(gensym(name), "x", static_cast<long long>(value));
    };
}

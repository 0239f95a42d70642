// Access to named tables: the values and count of the "tabledata" object
// bound to a name, and the notification that they changed.
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_table.h>

#include "kernel/builtin.h"

namespace {

// The "tabledata" object bound to name, or null.
void *table_data(kiv_symbol *name)
{
    static kiv_symbol *const cls = gensym("tabledata");
    void *t = name ? name->thing : nullptr;
    if (!t || !objlive_valid(t))
        return nullptr;
    kiv_class *c = kobj_class(t);
    return c && c->c_sym == cls ? t : nullptr;
}

// Calls the table object's method s with one out pointer.
void ask(void *t, kiv_symbol *s, void *out)
{
    using Fn = void *(*)(void *, void *);
    fn_as<Fn>(class_method(kobj_class(t), s))(t, out);
}

} // namespace

extern "C" KIV_EXPORT kiv_err table_get(kiv_symbol *name, kiv_int32 ***handle, kiv_atom_long *size)
{
    static kiv_symbol *const gettabhandle = gensym("gettabhandle"), *const getsize = gensym("getsize");
    void *t = table_data(name);
    if (!t)
        return -1;
    ask(t, gettabhandle, handle);
    ask(t, getsize, size);
    return 0;
}

extern "C" KIV_EXPORT kiv_err table_dirty(kiv_symbol *name)
{
    void *t = table_data(name);
    if (!t)
        return -1;
    object_notify(t, gensym("modified"), nullptr);
    return 0;
}

extern "C" KIV_EXPORT kiv_err tabfromhandle(void *)
{
    return 0;
}

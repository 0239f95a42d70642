// Access to named tables: the values and count of the "tabledata" object
// bound to a name, and the notification that they changed.
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_table.h>

namespace {

// The "tabledata" object bound to name, or null.
void *table_data(kiv_symbol *name)
{
    static kiv_symbol *const cls = gensym("tabledata");
    if (!name || !name->thing || object_isnogood(name->thing))
        return nullptr;
    return object_classname(name->thing) == cls ? name->thing : nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_err table_get(kiv_symbol *name, kiv_int32 ***handle, kiv_atom_long *size)
{
    void *t = table_data(name);
    if (!t)
        return -1;
    object_method(t, gensym("gettabhandle"), handle);
    object_method(t, gensym("getsize"), size);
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

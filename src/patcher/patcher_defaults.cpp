// Patchers following the global object defaults: a change of a default
// reaches the patcher and its boxes whose value still equals the old one.
#include "patcher/patcher_private.h"

#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "app/prefs/defaults_internal.h"

namespace {

void *global_defaults()
{
    return gensym("defs")->thing;
}

// The patcher itself, then each box and the object of each box.
template <class F>
void each_follower(kiv_patcher *p, F &&fn)
{
    fn(static_cast<void *>(p));
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        fn(b);
        void *o = jbox_get_object(b);
        if (o && o != b)
            fn(o);
    }
}

} // namespace

void patcher_follow_defaults(kiv_patcher *p)
{
    if (void *d = patcher_defaults_global())
        object_attach_byptr(p, d);
}

void patcher_unfollow_defaults(kiv_patcher *p)
{
    if (void *d = global_defaults())
        object_detach_byptr(p, d);
}

void *patcher_defaults_notify(kiv_patcher *p, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (!sender || sender != global_defaults())
        return nullptr;
    if (msg == gensym("defaultvaluechanged") && data) {
        auto *rec = static_cast<const kiv_defaultchange *>(data);
        void *own = nullptr;
        if (object_obex_lookup(p, gensym("defaults"), &own) == 0 && own &&
            patcher_defaults_hasdefinition(own, rec->classname, rec->attrname))
            return nullptr; // the patcher's own definition holds
        each_follower(p, [&](void *x) {
            if (object_classname(x) == rec->classname)
                patcher_defaults_replaceifunchanged(x, rec);
        });
    } else if (msg == gensym("defaultupdatetransaction")) {
        each_follower(p, [&](void *x) { patcher_defaults_applypending(sender, x); });
    }
    return nullptr;
}

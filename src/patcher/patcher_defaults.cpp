// Patchers following the global object defaults: a change of a default
// reaches every patcher and its boxes whose value still equals the old one.
#include "patcher/patcher_private.h"

#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "patcher/patcher_hooks.h"
#include "settings/defaults.h"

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

void follow(kiv_patcher *p, kiv_symbol *msg, void *sender, void *data)
{
    if (msg == gensym("defaultvaluechanged") && data) {
        auto *rec = static_cast<const kiv_defaultchange *>(data);
        void *own = nullptr;
        if (object_obex_lookup(p, gensym("defaults"), &own) == 0 && own &&
            patcher_defaults_hasdefinition(own, rec->classname, rec->attrname))
            return; // the patcher's own definition holds
        each_follower(p, [&](void *x) {
            if (object_classname(x) == rec->classname)
                patcher_defaults_replaceifunchanged(x, rec);
        });
    } else if (msg == gensym("defaultupdatetransaction")) {
        each_follower(p, [&](void *x) { patcher_defaults_applypending(sender, x); });
    }
}

} // namespace

extern "C" KIV_EXPORT void jpatcher_defaults_follow(void *defaults, kiv_symbol *msg, void *data)
{
    if (!defaults || defaults != global_defaults())
        return;
    struct Args {
        kiv_symbol *msg;
        void *defaults, *data;
    } args{msg, defaults, data};
    patcher_foreach(
        [](kiv_patcher *p, void *arg) {
            auto *a = static_cast<Args *>(arg);
            follow(p, a->msg, a->defaults, a->data);
            return false;
        },
        &args);
}

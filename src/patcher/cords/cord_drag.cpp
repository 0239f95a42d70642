// A cord dragged by its loose end: letting it go, attaching it at once, and
// the values a replacement cord takes from the one it replaces
// (jpatchline_setendpoint is with the other point calls).
#include "patcher/cords/cord_drag.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>

#include "boxes/animator.h"
#include "patcher/cords/cord_paint.h"

namespace {

bool has_animator(kiv_jpatchline *l)
{
    return l->patcher && jpatcher_getanimator(l->patcher) != nullptr;
}

} // namespace

extern "C" KIV_EXPORT void jpatchline_enddrag(void *x, double ms)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return;
    if (l->connected) {
        cord_changed(l);
        return;
    }
    // (a loose cord without an animation to carry it back goes at once)
    if (ms > 0 && has_animator(l)) {
        jpatchline_retract(l, ms);
        if (l->animation)
            return;
    }
    freeobject(l);
}

extern "C" KIV_EXPORT kiv_err jpatchline_reattach(void *x, void *box, kiv_atom_long pin)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l || !box || pin < 0)
        return KIV_ERR_GENERIC;
    kiv_atom_long wiggle = 0;
    if (kiv_eventcontext *c = eventcontext_get(); c && c->kind == 2)
        wiggle = preferences_getlong(gensym("wiggletime"));
    return jpatchline_completeconnection(l, box, pin, wiggle);
}

extern "C" KIV_EXPORT kiv_symbol *jpatchline_getpaintmethod(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return nullptr;
    kiv_symbol *t = jpatchline_gettype(l);
    return t && t->name[0] ? t : nullptr;
}

extern "C" KIV_EXPORT kiv_int32 jpatchline_getendindex(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    return l ? l->endindex : -1;
}

extern "C" KIV_EXPORT void jpatchline_setendindex(void *x, kiv_int32 index)
{
    if (kiv_jpatchline *l = cord_cast(x))
        l->endindex = index;
}

extern "C" KIV_EXPORT void jpatchline_getprobeflags(void *x, kiv_atom_long *id, kiv_atom_long *flags)
{
    kiv_jpatchline *l = cord_cast(x);
    if (id)
        *id = l && l->wp_flags ? kiv_atom_long(l->wp_id) : 0;
    if (flags)
        *flags = l ? kiv_atom_long(l->wp_flags) : 0;
}

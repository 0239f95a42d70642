// The patcher controller ("jpatchercontroller"): made with its patcher, it
// owns the patcher's undo manager and answers the top serial number. The
// class-init is last.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>

#include "kernel/class_private.h"
#include "kernel/objlive.h"
#include "patcher/undo/undomanager.h"

namespace {

kiv_class *g_class = nullptr;

kiv_jpatchercontroller *controller_cast(void *x)
{
    return x && g_class && objlive_valid(x) && kobj_class(x) == g_class ? static_cast<kiv_jpatchercontroller *>(x)
                                                                        : nullptr;
}

void *controller_new(void *patcher)
{
    auto *c = static_cast<kiv_jpatchercontroller *>(object_alloc(g_class));
    if (!c)
        return nullptr;
    c->patcher = patcher;
    c->undomanager = undomanager_new(c);
    if (!c->undomanager) {
        freeobject(c);
        return nullptr;
    }
    return c;
}

void controller_free(kiv_jpatchercontroller *c)
{
    if (c->undomanager)
        freeobject(c->undomanager);
    c->undomanager = nullptr;
    if (c->transaction && !object_isnogood(c->transaction))
        freeobject(c->transaction);
    c->transaction = nullptr;
}

void *m_topserialnumber(kiv_jpatchercontroller *c)
{
    return reinterpret_cast<void *>(intptr_t(undomanager_topserialnumber(c->undomanager)));
}

} // namespace

extern "C" KIV_EXPORT kiv_undomanager *jpatchercontroller_getundomanager(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? c->undomanager : nullptr;
}

extern "C" KIV_EXPORT int64_t jpatchercontroller_topserialnumber(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? undomanager_topserialnumber(c->undomanager) : 0;
}

kiv_err jpatchercontroller_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jpatchercontroller", kmeth(controller_new), kmeth(controller_free),
                             sizeof(kiv_jpatchercontroller), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_obexoffset_set(c, kiv_int32(offsetof(kiv_jpatchercontroller, obex)));
    class_addmethod(c, kmeth(m_topserialnumber), "topserialnumber", KIV_A_CANT, 0);
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

// The undo manager ("undomanager"): two stacks of committed commands, the
// serial counter and the saved serial number. The class-init is last.
#include "patcher/undo/undomanager.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>

#include "kernel/class_private.h"
#include "kernel/objlive.h"

namespace {

kiv_class *g_class = nullptr;

kiv_undomanager *manager_cast(void *x)
{
    return x && g_class && objlive_valid(x) && kobj_class(x) == g_class ? static_cast<kiv_undomanager *>(x)
                                                                        : nullptr;
}

void *manager_new(void *owner)
{
    auto *m = static_cast<kiv_undomanager *>(object_alloc(g_class));
    if (!m)
        return nullptr;
    m->owner = owner;
    m->undo = linklist_new();
    m->redo = linklist_new();
    if (!m->undo || !m->redo) {
        freeobject(m);
        return nullptr;
    }
    return m;
}

void manager_free(kiv_undomanager *m)
{
    for (kiv_linklist **l : {&m->undo, &m->redo}) {
        if (*l)
            freeobject(*l);
        *l = nullptr;
    }
}

} // namespace

extern "C" KIV_EXPORT kiv_undomanager *undomanager_new(void *owner)
{
    return static_cast<kiv_undomanager *>(manager_new(owner));
}

extern "C" KIV_EXPORT int64_t undomanager_topserialnumber(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    if (!m)
        return 0;
    if (!m->undo || linklist_getsize(m->undo) == 0)
        return m->savedserial;
    auto *top = static_cast<kiv_undoable_command *>(linklist_getindex(m->undo, 0));
    return top ? top->serial : m->savedserial;
}

kiv_err undomanager_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("undomanager", kmeth(manager_new), kmeth(manager_free), sizeof(kiv_undomanager),
                             nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

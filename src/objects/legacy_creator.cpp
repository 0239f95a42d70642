// The legacy object creator bound to "#N": a kernel class whose messages are
// named constructors (any box class by name, and the placeholder "jbogus"),
// and the static record that stands for it, bound before the built-in
// classes register (they copy their constructor's argument codes from it).
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/bogus.h"
#include "kernel/builtin.h"
#include "objects/creator_messages.h"
#include "objects/objects_init.h"
#include "patcher/patcher_shared.h"

#include <atomic>
#include <cstring>

namespace {

// The first 32 bytes of an instance: the object header the record copies.
struct CreatorRecord {
    kiv_object ob;
};
static_assert(sizeof(CreatorRecord) == 32, "the creator record is the 32-byte object header");

CreatorRecord g_record;
std::atomic<bool> g_bound{false};

// "anything": the selector names a box class (its external is loaded when
// needed), made with the atoms; else a patcher file of that name along the
// search path, loaded with the atoms as its arguments.
void *creator_anything(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!s || !s->name[0])
        return nullptr;
    static kiv_symbol *const box = gensym("box");
    if (kiv_class *c = class_findbyname(box, s))
        return object_new_typed_of(c, ac, av, 0);
    return patcher_loadabstraction(s, ac, av);
}

} // namespace

extern "C" KIV_EXPORT void legacynew_defineclass(void)
{
    classdef_addmess(kmeth(creator_anything), gensym("anything"), KIV_A_GIMME, 0);
    classdef_addmess(kmeth(jbogus_new), gensym("jbogus"), 0);
    objects_creator_messages();
}

extern "C" KIV_EXPORT kiv_err legacynew_setup(void)
{
    if (g_bound.exchange(true))
        return 0;
    kiv_symbol *name = gensym("#N");
    void *classvar = nullptr;
    kiv_messlist entry{};
    classdef_begin(&entry, name, 0, nullptr);
    // no constructor: the class exists for its messages
    setup(&classvar, nullptr, nullptr, sizeof(CreatorRecord), nullptr, 0);
    legacynew_defineclass();
    classdef_end(&classvar);
    void *x = classvar ? newobject(static_cast<kiv_messlist *>(classvar)) : nullptr;
    if (!x) {
        g_bound.store(false);
        return KIV_ERR_GENERIC;
    }
    std::memcpy(&g_record, x, sizeof g_record);
    freeobject(x);
    g_record.ob.o_magic = KIV_OBJECT_MAGIC;
    object_live_enter(&g_record);
    name->thing = &g_record.ob;
    return 0;
}

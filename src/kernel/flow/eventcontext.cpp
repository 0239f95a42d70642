// Event contexts: the lock-free pool, the per-thread chain and the
// "eventreporter" box. Every record keeps its object's live-object serial, so
// a context that outlives its object (on any thread) never hands it out.
#include <kiv/kiv_eventcontext.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "kernel/flow/eventcontext_seams.h"
#include "kernel/hooks.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/registration_private.h"

#include <atomic>

// Head of this thread's chain, linked through previous. The initial-exec model makes access a
// fixed offset from the thread pointer, which requires room in the static thread-local block when
// the library is loaded. constinit rules out a run-time initializer.
constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_eventcontext *kiv_eventcontext_current = nullptr;

namespace {

constexpr int kPoolSize = 256;

kiv_eventcontext g_pool[kPoolSize];
// Contexts are numbered from 1, across all threads. The count is 32 bits wide and wraps through 0.
std::atomic<kiv_uint32> g_serial{0};

// inuse is a plain integer in a public record, so threads must reach it through this atomic view
// when they compete for a pool slot.
std::atomic_ref<kiv_uint32> inuse(kiv_eventcontext *c)
{
    return std::atomic_ref<kiv_uint32>(c->inuse);
}

// serial: object's live-object serial when the caller knows it already (0: asked here).
void fill(kiv_eventcontext *c, kiv_uint32 kind, kiv_uint32 variant, kiv_uint32 detail, void *object,
          uint64_t serial = 0)
{
    c->kind = kind;
    c->variant = variant;
    c->detail = detail;
    c->object = object;
    // Zero goes with a null object. For a real object, a zero argument means that the registry is
    // asked.
    c->object_serial = object ? (serial ? serial : object_serial(object)) : 0;
    // A new context is unlinked; eventcontext_begin sets the link once the record is filled.
    c->previous = nullptr;
    c->serial = g_serial.fetch_add(1) + 1;
}

// A pool slot is claimed first and filled after, so no two threads write the same record. With all
// 256 in use the next context comes from the heap, and null is returned only when that allocation
// fails.
kiv_eventcontext *make(kiv_uint32 kind, kiv_uint32 variant, kiv_uint32 detail, void *object, uint64_t serial)
{
    for (int i = 0; i < kPoolSize; i++) {
        // Reset for each slot, because a failed exchange overwrites it with the value it found.
        kiv_uint32 expected = 0;
        // (a record in use is passed over without a write)
        if (inuse(&g_pool[i]).load(std::memory_order_relaxed) == 0 &&
            inuse(&g_pool[i]).compare_exchange_strong(expected, 1)) {
            fill(&g_pool[i], kind, variant, detail, object, serial);
            return &g_pool[i];
        }
    }
    auto *c = static_cast<kiv_eventcontext *>(sysmem_newptrclear(sizeof(kiv_eventcontext)));
    if (c)
        fill(c, kind, variant, detail, object, serial);
    return c;
}

} // namespace

extern "C" KIV_EXPORT int eventcontext_inpool(kiv_eventcontext *c)
{
    // Compared as integers, since ordering pointers that do not belong to the same array has no
    // defined result. Release relies on this test to tell pool records from heap ones.
    auto p = reinterpret_cast<uintptr_t>(c);
    return p >= reinterpret_cast<uintptr_t>(&g_pool[0]) && p < reinterpret_cast<uintptr_t>(&g_pool[kPoolSize]);
}

extern "C" KIV_EXPORT kiv_eventcontext *eventcontext_new(kiv_uint32 kind, kiv_uint32 variant, kiv_uint32 detail,
                                                         void *object)
{
    return make(kind, variant, detail, object, 0);
}

extern "C" KIV_EXPORT void eventcontext_release(kiv_eventcontext *c)
{
    if (!c)
        return;
    if (eventcontext_inpool(c)) {
        // Cleared while the slot is still claimed. Once inuse drops to 0 another thread may fill
        // the record, and a later write would wipe its object.
        c->object = nullptr;
        c->object_serial = 0;
        kiv_uint32 expected = 1;
        inuse(c).compare_exchange_strong(expected, 0);
        return;
    }
    sysmem_freeptr(c);
}

// Swaps only the current pointer, leaving the links alone and releasing nothing. The old context
// is returned so that the caller can put it back.
extern "C" KIV_EXPORT kiv_eventcontext *eventcontext_set(kiv_eventcontext *c)
{
    kiv_eventcontext *old = kiv_eventcontext_current;
    kiv_eventcontext_current = c;
    return old;
}

extern "C" KIV_EXPORT kiv_eventcontext *eventcontext_get(void)
{
    return kiv_eventcontext_current;
}

extern "C" KIV_EXPORT kiv_eventcontext *eventcontext_begin(kiv_uint32 kind, kiv_uint32 variant, kiv_uint32 detail,
                                                           void *object)
{
    // a context nested in one for the same object takes its serial: a freed
    // object is forgotten by this thread's contexts, so it still names it
    kiv_eventcontext *outer = kiv_eventcontext_current;
    const uint64_t serial = outer && object && outer->object == object ? outer->object_serial : 0;
    kiv_eventcontext *c = make(kind, variant, detail, object, serial);
    // On failure nothing is pushed and null is returned. A caller must then skip eventcontext_end,
    // which would pop the enclosing context instead.
    if (c)
        c->previous = eventcontext_set(c);
    return c;
}

extern "C" KIV_EXPORT void eventcontext_end(void)
{
    kiv_eventcontext *c = kiv_eventcontext_current;
    if (!c) {
        kiv_eventcontext_current = nullptr;
        return;
    }
    // The link is read before the release, after which the record may be freed or reused.
    kiv_eventcontext_current = c->previous;
    eventcontext_release(c);
}

// Walks this thread's chain only. Contexts on other threads keep the pointer, and
// eventcontext_getobject rejects it by its serial.
extern "C" KIV_EXPORT void eventcontext_forgetobject(void *object)
{
    if (!object)
        return;
    for (kiv_eventcontext *c = kiv_eventcontext_current; c; c = c->previous) {
        if (c->object == object) {
            c->object = nullptr;
            c->object_serial = 0;
        }
    }
}

extern "C" KIV_EXPORT void *eventcontext_getobject(kiv_eventcontext *c)
{
    if (!c || !c->object)
        return nullptr;
    // The serial is what tells a new object at a reused address from the one recorded.
    return object_islive(c->object, c->object_serial) ? c->object : nullptr;
}

// ---- the reporter ----

namespace {

struct eventreporter {
    // Must stay first: a pointer to the box is also used as a pointer to its object header.
    kiv_object ob;
    void *out;
};

kiv_symbol *kind_name(kiv_uint32 k)
{
    static const char *const names[] = {"class_unknown", "class_startup", "class_ui",    "class_queue",
                                        "class_scheduler", "class_sysqueue", "class_audio", "class_midi",
                                        "class_loading"};
    // The index is the kind itself, so 3 gives "class_queue" and 9 or more gives "class_other".
    // The order of the table must not change.
    return gensym(k < 9 ? names[k] : "class_other");
}

kiv_symbol *variant_name(kiv_uint32 v)
{
    // The codes go in groups of 256 with the member in the low byte: 771 is 3 * 256 + 3.
    switch (v) {
    case 0: return gensym("variant_none");
    case 256: return gensym("variant_command");
    case 512: return gensym("variant_mouse");
    case 768: return gensym("variant_keyboard");
    case 769: return gensym("variant_entertext");
    case 770: return gensym("variant_paint");
    case 771: return gensym("variant_window");
    case 1024: return gensym("variant_construction");
    case 1025: return gensym("variant_loadbang");
    case 1026: return gensym("variant_kivtilde");
    case 1027: return gensym("variant_akvd");
    default: return gensym("variant_other");
    }
}

// Sends "event" with six atoms in a fixed order: kind, variant, detail, object class, file,
// project. The count stays six without a context too, so a patch can unpack by position.
void *reporter_report(eventreporter *x)
{
    kiv_symbol *none = gensym("<none>");
    kiv_atom av[6];
    kiv_eventcontext *c = eventcontext_get();
    if (!c) {
        object_post(x, "no event context");
        for (int i = 0; i < 6; i++)
            atom_setsym(&av[i], none);
        // Overwrites the symbol the loop put there, since the detail is a number in both cases.
        atom_setlong(&av[2], 0);
    } else {
        atom_setsym(&av[0], kind_name(c->kind));
        atom_setsym(&av[1], variant_name(c->variant));
        atom_setlong(&av[2], c->detail);
        void *o = eventcontext_getobject(c);
        kiv_symbol *file = nullptr, *project = nullptr;
        if (o)
            kiv::kernel_hooks.event_places(o, &file, &project);
        atom_setsym(&av[3], o ? object_classname(o) : none);
        atom_setsym(&av[4], file ? (file->name[0] ? file : gensym("patcher_untitled")) : none);
        atom_setsym(&av[5], project ? (project->name[0] ? project : gensym("project_untitled")) : none);
    }
    outlet_anything(x->out, gensym("event"), 6, av);
    return nullptr;
}

// Like the int and float methods, ignores its arguments: any message triggers the same report as a
// bang.
void *reporter_anything(eventreporter *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return reporter_report(x);
}

void *reporter_int(eventreporter *x, kiv_atom_long)
{
    return reporter_report(x);
}

void *reporter_float(eventreporter *x, double)
{
    return reporter_report(x);
}

// Needed by reporter_new to allocate, and also the mark that the class has been made.
kiv_class *g_reporter_class = nullptr;

void *reporter_new(kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    auto *x = static_cast<eventreporter *>(object_alloc(g_reporter_class));
    if (x)
        x->out = outlet_new(x, nullptr);
    return x;
}

} // namespace

kiv_err eventreporter_classinit()
{
    // A repeated call returns success without making a second class.
    if (g_reporter_class)
        return 0;
    kiv_class *c = class_new("eventreporter", kmeth(reporter_new), nullptr, sizeof(eventreporter), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(reporter_report), "bang", 0);
    class_addmethod(c, kmeth(reporter_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(reporter_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(reporter_anything), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(reporter_anything), "anything", KIV_A_GIMME, 0);
    g_reporter_class = c;
    return class_register(ksyms().box, c);
}

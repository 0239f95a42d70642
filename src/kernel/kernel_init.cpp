// Kernel start-up: the kernel's tables and its own classes, in a fixed order,
// with the steps of the rooms above in their places. Run once on the main
// thread after the symbol table is built.
#include "kernel/objects/class_private.h"
#include "kernel/hooks.h"
#include "kernel/kernel_init.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_multigraph.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_regexp.h>
#include <kiv/kiv_xmltree.h>

#include <kiv/kiv_legacy.h>
#include <kiv/kiv_systime.h>

#include "kernel/attributes/attr_private.h"
#include "kernel/buffers/buffers_classes.h"
#include "kernel/objects/legacy_private.h"
#include "kernel/flow/outlet_private.h"
#include "kernel/objects/registration_private.h"
#include "kernel/services/charset_internal.h"
#include "containers/container_classes.h"
#include "kernel/kernel_init_pending.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/registry.h"
#include "kernel/scheduler/sched_private.h"
#include "kernel/step_recorder.h"

#include <atomic>
#include <chrono>
#include <vector>

// Set by an exchange at the top of kernel_start, before the first step, so true means start-up has
// begun. g_ready is the one that tells the whole list has run.
std::atomic<bool> kiv_kernel_started_flag{false};

namespace {

// Stored with release after the last step and read with acquire in kernel_ready, so a thread that
// reads true also sees what the steps wrote. The two early returns of kernel_start leave it false.
std::atomic<bool> g_ready{false};
std::chrono::steady_clock::time_point g_start_time;
// The symbol's thing holds the address of this variable, not the object, so kernel_set_newest
// changes what readers find without binding the symbol again.
void *g_newest = nullptr;
kiv::StepRecorder g_steps;

// Passes the function's own answer back, whatever its type, because kernel_start tests two of the
// steps and stops when they fail.
template <class F>
auto step(const char *name, F fn)
{
    return g_steps.run(name, fn);
}

// The other rooms' steps of one place.
void steps_at(kiv::KernelPlace place, const kiv::KernelStep *steps, int count)
{
    // Walks the whole list for each place, so steps of one place keep their list order even when
    // steps of other places stand between them. Flow steps do not come through here.
    for (int i = 0; i < count; i++)
        if (steps[i].place == place)
            step(steps[i].name, steps[i].run);
}

void fill_static_entries()
{
    kiv_mess_nonmethod.m_sym = gensym("nonmethod");
    kiv_mess_free.m_sym = gensym("free");
    kiv_mess_attr_getdump.m_sym = gensym("g_mess_attr_getdump");
    kiv_mess_attr_setvalueof.m_sym = gensym("g_mess_attr_setvalueof");
    // The returned symbols are dropped: the loop is there to enter the names in the symbol table
    // at this fixed point.
    for (const char *name : {"default", "object_clone", "methods", "stdargs", "all", "time", "#S",
                             "stylenames", "parentstyle"})
        gensym(name);
    // "g_kiv_newest" stands for the address of the newest object's variable.
    ksyms().newest->thing = reinterpret_cast<kiv_object *>(&g_newest);
}

} // namespace

bool kernel_ready()
{
    return g_ready.load(std::memory_order_acquire);
}

void *kernel_newobj_receiver()
{
    return ksyms().newobj_receiver->thing;
}

void kernel_set_newest(void *x)
{
    g_newest = x;
}

extern "C" KIV_EXPORT const char *kernel_init_step(int index)
{
    return g_steps.at(index);
}

kiv_err kiv::kernel_start(const KernelStep *steps, int count)
{
    // Test and set are one atomic operation, so of two callers just one runs the list. The other
    // gets 0 at once, perhaps while the list is still running; kernel_ready tells when it is done.
    if (kiv_kernel_started_flag.exchange(true))
        return 0;
    g_start_time = std::chrono::steady_clock::now();
    // The mask keeps the low 31 bits, so the seed is never negative: 0xFFFFFFFF milliseconds
    // becomes 0x7FFFFFFF.
    step("random seed", [] { random_shuffled_seed(kiv_int32(systime_ms() & 0x7fffffff)); return 0; });
    step("static entries", [] { fill_static_entries(); return 0; });
    step("linklist", linklist_classinit);
    step("hashtab", hashtab_classinit);
    // This step and the registered object tables answer non-zero for success, the reverse of a
    // kiv_err, hence the negated test.
    if (!step("class namespace", class_registry_make)) {
        error("couldn't make class namespace");
        return KIV_ERR_GENERIC;
    }
    step("register containers", container_classes_register);
    if (!step("registered object namespace", registered_object_tables_make)) {
        error("couldn't make registered object namespace");
        return KIV_ERR_GENERIC;
    }
    step("method_object", method_object_classinit);
    step("atomarray", atomarray_initclass);
    step("attribute classes", attr_classinit);
    step("scheduler", scheduler_init);
    step("reg_object", reg_object_classinit);
    steps_at(KernelPlace::Creator, steps, count);
    // kiv_flow_init comes first because the Flow steps build on it. A failing Flow step does not
    // stop the later ones, and the last non-zero answer becomes the step's: answers 0, -1, 0 give
    // -1.
    step("outlet lock", [&] {
        kiv_err err = kiv_flow_init();
        // the boxes built on the outlets
        for (int i = 0; i < count; i++)
            if (steps[i].place == KernelPlace::Flow)
                if (kiv_err e = steps[i].run())
                    err = e;
        return err;
    });
    step("object_reference", object_reference_classinit);
    step("string", string_initclass);
    step("dictionary", dictionary_classinit);
    step("obex_tester", [] { obex_container_classinit(); return obex_tester_classinit(); });
    steps_at(KernelPlace::Classes, steps, count);
    step("video object docs", video_docs_init_pending);
    step("quickmap", quickmap_classinit);
    // Two start-ups share one recorded name. The notifier is made whatever the class's answer was,
    // and the class's answer is the one returned.
    step("symobject", [] {
        kiv_err r = symobject_classinit();
        global_eventnotifier_init();
        return r;
    });
    step("xmltree", xmltree_init);
    step("kivpcre", [] { kivpcre_initclass(); return 0; });
    // The lambda reads the hook when the step runs, so the function in place at that moment is
    // called.
    step("param_object", [] { return kiv::kernel_hooks.param_object_classinit(); });
    step("graph", multigraph_classinit);
    step("dict", dict_classinit_pending);
    step("charset_converter", [] { charset_converter_initclass(); return 0; });
    steps_at(KernelPlace::Last, steps, count);
    g_ready.store(true, std::memory_order_release);
    return 0;
}

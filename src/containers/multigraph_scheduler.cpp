// The multigraph scheduler and its parallel iterator.
//
// A pass hands out every node once, each only after all nodes feeding it were
// released. State, all under the scheduler's lock:
// - pending: nodes not yet handed out, in dependency order (null after a cycle);
// - running: nodes handed out, in that order (released ones stay in it);
// - ready: nodes that may be handed out now, -1 once the pass is over;
// - unreleased: nodes handed out and not yet released;
// - active: workers not waiting in acquire, for the wake-up heuristic.
// A node is ready when its satisfied count (raised atomically by each release
// upstream) reaches its in-degree. The pass ends when nothing is ready and
// either nothing is pending or nothing handed out is still unreleased: then
// no release can make a node ready, so every waiter is woken with nothing.
#include "containers/multigraph_internal.h"
#include "containers/method_cast.h"

#include <kiv/kiv_parallel.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <atomic>
#include <mutex>
#include <utility>

using kiv::cont::M;

namespace {

kiv_class *g_scheduler_class = nullptr;
std::once_flag g_scheduler_made;
void make_scheduler_class();

kiv_class *scheduler_class()
{
    std::call_once(g_scheduler_made, make_scheduler_class);
    return g_scheduler_class;
}

std::atomic_ref<kiv_int32> satisfied(kiv_multinode *n)
{
    return std::atomic_ref<kiv_int32>(n->satisfied);
}

kiv_atom_long is_ready(void *obj, void *)
{
    auto *n = static_cast<kiv_multinode *>(obj);
    return satisfied(n).load(std::memory_order_acquire) >= n->indegree;
}

class Lock {
public:
    explicit Lock(kiv_multigraph_scheduler *x) : x_(x) { critical_enter(x_->lock); }
    ~Lock() { critical_exit(x_->lock); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    kiv_multigraph_scheduler *x_;
};

bool nothing_pending(kiv_multigraph_scheduler *x)
{
    return !x->pending || linklist_getsize(x->pending) == 0;
}

// Ends the pass: every waiting thread returns from acquire with nothing.
void end_pass(kiv_multigraph_scheduler *x)
{
    x->ready = -1;
    systhread_cond_broadcast(x->cond);
}

kiv_int32 source_count(kiv_multigraph_scheduler *x)
{
    return x->graph ? kiv_int32(linklist_getsize(x->graph->sources)) : 0;
}

struct Raise {
    kiv_atom_long newly;
};

kiv_atom_long raise_destination(void *obj, void *arg)
{
    auto *e = static_cast<kiv_multiedge *>(obj);
    kiv_multinode *d = e->destination;
    if (!d)
        return 0;
    kiv_int32 before = satisfied(d).fetch_add(1, std::memory_order_acq_rel);
    if (before < d->indegree && before + 1 >= d->indegree)
        static_cast<Raise *>(arg)->newly++;
    return 0;
}

void scheduler_free(kiv_multigraph_scheduler *x)
{
    if (x->pending)
        linklist_chuck(x->pending);
    if (x->running)
        linklist_chuck(x->running);
    x->pending = x->running = nullptr;
    if (x->cond)
        systhread_cond_free(x->cond);
    x->cond = nullptr;
    critical_free(x->lock);
    x->lock = nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_multigraph_scheduler *multigraph_scheduler_new(kiv_multigraph *graph)
{
    if (!graph)
        return nullptr;
    auto *x = static_cast<kiv_multigraph_scheduler *>(object_alloc(scheduler_class()));
    if (!x)
        return nullptr;
    x->graph = graph;
    critical_new(&x->lock);
    systhread_cond_new(&x->cond, 0);
    x->running = linklist_new();
    if (!x->lock || !x->cond || !x->running) {
        freeobject(x);
        return nullptr;
    }
    linklist_flags(x->running, KIV_LL_NOFREE);
    x->pending = multigraph_dependency_chain(graph, nullptr);
    // The scheduler's lock guards both lists.
    linklist_readonly(x->running, 1);
    if (x->pending)
        linklist_readonly(x->pending, 1);
    x->ready = source_count(x);
    x->active = 0;
    x->unreleased = 0;
    return x;
}

extern "C" KIV_EXPORT kiv_multinode *multigraph_scheduler_acquire(kiv_multigraph_scheduler *x)
{
    if (!x)
        return nullptr;
    kiv_multinode *node = nullptr;
    kiv_int32 ready, active;
    {
        Lock lock(x);
        x->active--;
        while (x->ready == 0) {
            // Nothing handed out can still make a node ready.
            if (x->unreleased <= 0) {
                end_pass(x);
                break;
            }
            systhread_cond_wait(x->cond, x->lock);
        }
        x->active++;
        if (x->ready > 0 && x->pending) {
            void *found = nullptr;
            kiv_atom_long i = linklist_findfirst(x->pending, &found, is_ready, nullptr);
            if (i >= 0 && found) {
                linklist_chuckindex(x->pending, i);
                linklist_append(x->running, found);
                node = static_cast<kiv_multinode *>(found);
                x->ready--;
                x->unreleased++;
            }
        }
        ready = x->ready;
        active = x->active;
    }
    if (ready > active)
        systhread_cond_signal(x->cond);
    return node;
}

extern "C" KIV_EXPORT kiv_atom_long multigraph_scheduler_release(kiv_multigraph_scheduler *x, kiv_multinode *node)
{
    if (!x || !node)
        return 0;
    Raise r{0};
    kiv_int32 ready, active;
    {
        Lock lock(x);
        if (node->outdegree > 0 && node->outputs)
            for (kiv_int32 i = 0; i < node->numoutputs; i++)
                linklist_funall(node->outputs[i], raise_destination, &r);
        if (x->ready >= 0)
            x->ready += kiv_int32(r.newly);
        satisfied(node).store(0, std::memory_order_release);
        if (x->unreleased > 0)
            x->unreleased--;
        if (x->ready == 0 && (nothing_pending(x) || x->unreleased == 0))
            end_pass(x);
        ready = x->ready;
        active = x->active;
    }
    if (ready > active)
        systhread_cond_signal(x->cond);
    return r.newly;
}

extern "C" KIV_EXPORT void multigraph_scheduler_complete(kiv_multigraph_scheduler *x)
{
    if (!x)
        return;
    Lock lock(x);
    std::swap(x->pending, x->running);
    x->ready = source_count(x);
    x->unreleased = 0;
}

// ---- the parallel iterator ----

extern "C" KIV_EXPORT kiv_multigraph_parallel_iterator *
multigraph_parallel_iterator_new(kiv_multigraph_scheduler *scheduler, void *data, kiv_multigraph_nodefn fn,
                                 kiv_int32 count, uint8_t priority)
{
    auto *x = static_cast<kiv_multigraph_parallel_iterator *>(
        sysmem_newptrclear(kiv_atom_long(sizeof(kiv_multigraph_parallel_iterator))));
    if (!x)
        return nullptr;
    kiv_sysparallel_task *task = sysparallel_task_new(x, multigraph_parallel_iterator_workerproc, count);
    if (!task) {
        sysmem_freeptr(x);
        return nullptr;
    }
    sysparallel_task_setpriority(task, priority);
    x->task = task;
    x->scheduler = scheduler;
    x->data = data ? data : x;
    x->fn = fn;
    return x;
}

extern "C" KIV_EXPORT void multigraph_parallel_iterator_scheduler(kiv_multigraph_parallel_iterator *x,
                                                                  kiv_multigraph_scheduler *scheduler)
{
    if (x)
        x->scheduler = scheduler;
}

extern "C" KIV_EXPORT void multigraph_parallel_iterator_data(kiv_multigraph_parallel_iterator *x, void *data)
{
    if (x)
        x->data = data;
}

extern "C" KIV_EXPORT kiv_err multigraph_parallel_iterator_execute(kiv_multigraph_parallel_iterator *x)
{
    if (!x || !x->task || !x->scheduler)
        return 0;
    auto *task = static_cast<kiv_sysparallel_task *>(x->task);
    kiv_multigraph_scheduler *s = x->scheduler;
    {
        Lock lock(s);
        if (s->ready == 0 && nothing_pending(s))
            return 0;
        sysparallel_task_setflags(task, 0);
        s->active = sysparallel_task_workercount(task);
    }
    return sysparallel_task_execute(task);
}

extern "C" KIV_EXPORT void multigraph_parallel_iterator_workerproc(void *worker)
{
    auto *x = static_cast<kiv_multigraph_parallel_iterator *>(sysparallel_worker_data(worker));
    if (!x)
        return;
    while (kiv_multinode *node = multigraph_scheduler_acquire(x->scheduler)) {
        if (x->fn)
            x->fn(worker, node, x->data);
        multigraph_scheduler_release(x->scheduler, node);
    }
}

extern "C" KIV_EXPORT void multigraph_parallel_iterator_free(kiv_multigraph_parallel_iterator *x)
{
    if (!x)
        return;
    sysparallel_task_free(static_cast<kiv_sysparallel_task *>(x->task));
    sysmem_freeptr(x);
}

namespace {

void make_scheduler_class()
{
    g_scheduler_class = class_new("multigraph_scheduler", M(multigraph_scheduler_new), M(scheduler_free),
                                  sizeof(kiv_multigraph_scheduler), nullptr, KIV_A_CANT, 0);
}

} // namespace

kiv_err multigraph_scheduler_classinit()
{
    kiv_class *c = scheduler_class();
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err err = class_register(gensym("nobox"), c);
    return err == KIV_ERR_DUPLICATE ? 0 : err;
}

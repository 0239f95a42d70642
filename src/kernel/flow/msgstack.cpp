// Message stacks: one per thread, made and registered on first request.
#include "kernel/flow/msgstack_private.h"

#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/objlive.h"
#include "kernel/flow/outlet_private.h"

#include <mutex>
#include <unordered_map>

namespace {

// Gives each thread its own message stack object, found through a map keyed by thread id.
// msg_stack_classinit must run first, since the creation functions allocate from the class
// pointers it sets. The depth and object queries fetch the calling thread's stack and walk its
// nodes from base to top under that stack's own lock.
kiv_class *g_stack_class = nullptr;
kiv_class *g_node_class = nullptr;
kiv_class *g_stats_class = nullptr;

// Guards the map pointer and the entries, not the contents of the stacks, which have a lock each.
std::mutex g_stacks_mutex;
std::unordered_map<uint64_t, msg_stack *> *g_stacks = nullptr;

struct msg_stack_stats {
    kiv_object ob;
    kiv_class *cls;
    kiv_symbol *selector;
    kiv_int32 argc;
    kiv_atom argv[4];
};

// ---- msg_stack ----

void *stack_new()
{
    auto *x = static_cast<msg_stack *>(object_alloc(g_stack_class));
    if (x) {
        // The stored id is cut to 32 bits, while the map key keeps all 64.
        x->threadid = kiv_uint32(systhread_getcurrentid());
        critical_new(&x->lock);
    }
    return x;
}

void stack_free(msg_stack *x)
{
    critical_free(x->lock);
    x->lock = nullptr;
}

void *stack_getbase(msg_stack *x)
{
    critical_enter(x->lock);
    void *b = x->base;
    critical_exit(x->lock);
    return b;
}

void *stack_gettop(msg_stack *x)
{
    critical_enter(x->lock);
    void *t = x->top;
    critical_exit(x->lock);
    return t;
}

void *stack_addclient(msg_stack *x)
{
    x->clients++;
    return nullptr;
}

void *stack_removeclient(msg_stack *x)
{
    // The counter is unsigned, so going below zero would wrap to a huge value.
    if (x->clients > 0)
        x->clients--;
    return nullptr;
}

// ---- msg_stack_node ----

void *node_new()
{
    return object_alloc(g_node_class);
}

void node_free(msg_stack_node *n)
{
    // The argument block is the node's own copy and goes with it; source and destination are only
    // referenced.
    if (n->argv)
        sysmem_freeptr(n->argv);
    n->argv = nullptr;
}

// Counts from n up to the top, n included, and returns the number in the pointer value itself. It
// takes no lock, so the caller must keep the list from changing.
void *node_getsize(msg_stack_node *n)
{
    intptr_t k = 0;
    for (msg_stack_node *p = n; p; p = p->next)
        k++;
    return reinterpret_cast<void *>(k);
}

void *node_getindex(msg_stack_node *n, kiv_atom_long i)
{
    msg_stack_node *p = n;
    // Index 0 is n itself. For i = 2 the loop takes two steps and the failing test leaves i at -1,
    // which marks the walk as complete; a list that ends early gives null.
    while (p && i-- > 0)
        p = p->next;
    return i < 0 ? p : nullptr;
}

void *node_getsrc(msg_stack_node *n)
{
    return n->source;
}

void *node_getdst(msg_stack_node *n)
{
    return n->destination;
}

void *stats_new()
{
    return object_alloc(g_stats_class);
}

} // namespace

extern "C" KIV_EXPORT void *msg_stack_current(void)
{
    uint64_t id = systhread_getcurrentid();
    {
        std::lock_guard<std::mutex> lk(g_stacks_mutex);
        if (!g_stacks)
            g_stacks = new std::unordered_map<uint64_t, msg_stack *>();
        auto it = g_stacks->find(id);
        if (it != g_stacks->end())
            return it->second;
    }
    // Made outside the mutex. No second stack can appear for this id meanwhile, because only the
    // thread that owns the id inserts it.
    auto *x = static_cast<msg_stack *>(stack_new());
    if (!x)
        return nullptr;
    {
        std::lock_guard<std::mutex> lk(g_stacks_mutex);
        (*g_stacks)[id] = x;
    }
    object_register_unique(gensym("stack"), symbol_unique(), x);
    return x;
}

extern "C" KIV_EXPORT kiv_atom_long msg_stack_depth(void)
{
    auto *x = static_cast<msg_stack *>(msg_stack_current());
    if (!x)
        return 0;
    critical_enter(x->lock);
    kiv_atom_long n = 0;
    for (msg_stack_node *p = x->base; p; p = p->next)
        n++;
    critical_exit(x->lock);
    return n;
}

extern "C" KIV_EXPORT int msg_stack_hasobject(void *object)
{
    auto *x = static_cast<msg_stack *>(msg_stack_current());
    if (!x || !object)
        return 0;
    int found = 0;
    critical_enter(x->lock);
    if (x->base && x->base->source == object)
        found = 1;
    // Only the base node's source is compared, as above; further up, destinations suffice for a
    // chain. With A sending to B and B to C, the tests cover A, B and C.
    for (msg_stack_node *p = x->base; p && !found; p = p->next)
        if (p->destination == object)
            found = 1;
    critical_exit(x->lock);
    return found;
}

kiv_class *msg_stack_node_class()
{
    return g_node_class;
}

kiv_err msg_stack_classinit()
{
    // A repeated call succeeds without making the classes again.
    if (g_stack_class)
        return 0;
    kiv_symbol *nobox = ksyms().nobox;
    kiv_class *c = class_new("msg_stack", kmeth(stack_new), kmeth(stack_free), sizeof(msg_stack), nullptr, 0);
    kiv_class *n = class_new("msg_stack_node", kmeth(node_new), kmeth(node_free), sizeof(msg_stack_node),
                             nullptr, 0);
    kiv_class *s = class_new("msg_stack_stats", kmeth(stats_new), nullptr, sizeof(msg_stack_stats), nullptr, 0);
    if (!c || !n || !s)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(stack_getbase), "getstackbase", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stack_gettop), "getstacktop", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stack_addclient), "addclient", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stack_removeclient), "removeclient", KIV_A_CANT, 0);
    class_addmethod(n, kmeth(node_getsize), "getsize", KIV_A_CANT, 0);
    class_addmethod(n, kmeth(node_getindex), "getindex", KIV_A_CANT, 0);
    class_addmethod(n, kmeth(node_getsrc), "getsrc", KIV_A_CANT, 0);
    class_addmethod(n, kmeth(node_getdst), "getdst", KIV_A_CANT, 0);
    msg_stack_node_attributes(n);
    // Set only once all three classes exist, so a failed start leaves g_stack_class null and the
    // next call tries again.
    g_stack_class = c;
    g_node_class = n;
    g_stats_class = s;
    class_register(nobox, c);
    class_register(nobox, n);
    class_register(nobox, s);
    // The symbol carries the address of the function, not an object, so a reader must cast it back
    // before calling it.
    gensym("__MSG_STACK_CURRENT__")->thing =
        reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&msg_stack_current));
    return 0;
}

// Outlets: records, connections, the send operations and the stack guard.
//
// Sends take no lock. A connection removed while a send may hold it is marked
// dead and kept on the outlet's retired list; the last send to leave the
// outlet frees the retired records, so a walk never reaches freed memory.
#include "kernel/outlet_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/dispatch.h"
#include "kernel/kernel_syms.h"
#include "kernel/objlive.h"
#include "kernel/outlet_seams.h"
#include "system/systhread_hooks.h"

#include <cstring>

namespace {

// Sends messages from an outlet to its connected receivers, keeps the connection lists, and stops
// runaway recursion. A send opens a frame with frame_enter, walks the outlet's connection records,
// calls the receivers and closes the frame with frame_leave. Connections are added and removed
// under the lock of the owner's scheduler, while walks rely only on the outlet's walker count and
// the dead marks. When a send finds too little stack left, its thread is marked as overflowed, the
// open sends unwind, and the outermost one disables the patcher and queues a report. Freeing the
// listener object behind that report enables the patcher's outlets again.
struct OutSyms {
    kiv_symbol *bang, *int_, *float_, *list, *anything, *checkin, *userconnect, *monitor, *patcher, *box,
        *jpatcher, *freelines, *errordismissed, *obex_container;
};

const OutSyms &osy()
{
    // The initialisers are matched to the fields by position, and the fields all have the same
    // type, so a swapped pair would compile and send under the wrong selector. Change both lists
    // together. The table is built once, on first use.
    static const OutSyms s = {gensym("bang"),        gensym("int"),     gensym("float"),
                              gensym("list"),        gensym("anything"), gensym("checkin"),
                              gensym("userconnect"), gensym("monitor"), gensym("#P"),
                              gensym("#B"),          gensym("jpatcher"), gensym("freelinesconnectedto"),
                              gensym("errordismissed"), gensym("obex_container")};
    return s;
}

constexpr kiv_uint32 kProxyInletFlag = 0x400000;
const char *const kOverflowText = "stack overflow -- outlets are disabled until this message is cleared";

// Per-thread send state. depth counts the frames now open on the thread, stacklimit is the address
// a sender's frame must stay above, and culprit means something only while overflow is set.
struct outlet_threadstate {
    kiv_uint32 depth;
    uint64_t stacklimit;
    void *culprit;
    kiv_uint32 overflow;
};

thread_local outlet_threadstate *t_state = nullptr;
// Counts the reasons to refuse sends: one for a thread while it is in overflow, one for a patcher
// while its listener exists. Sends read it first, so while it is 0 they skip the patcher lookup
// altogether.
std::atomic<kiv_int32> g_disabled{0};
kiv_critical g_lastmsg_lock = nullptr;

using fn0 = void *(*)(void *);
using fnl = void *(*)(void *, kiv_atom_long);
using fnf = void *(*)(void *, double);
using fngimme = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);

// Installed by outlet_init as the thread exit hook. Clearing the pointer lets a send made later on
// the same thread build a new state instead of using freed memory.
void free_threadstate()
{
    if (t_state) {
        sysmem_freeptr(t_state);
        t_state = nullptr;
    }
}

// Made on a thread's first send and then reused. Null means the allocation failed, and frame_enter
// then refuses the send, because without a stack limit it could not check the depth.
outlet_threadstate *threadstate()
{
    outlet_threadstate *s = t_state;
    if (__builtin_expect(s != nullptr, 1))
        return s;
    s = static_cast<outlet_threadstate *>(sysmem_newptrclear(sizeof(outlet_threadstate)));
    if (!s)
        return nullptr;
    // The limit belongs to the calling thread, so it has to be read here, on that thread, and
    // cannot be shared between threads.
    s->stacklimit = uint64_t(reinterpret_cast<uintptr_t>(systhread_getstacklimit()));
    t_state = s;
    return s;
}

// ---- patchers ----

bool is_tiny(void *x)
{
    // An object without a class counts as tiny too, so callers that go on to read o_outlet or the
    // obex turn it away by the same test.
    kiv_class *c = kobj_class(x);
    return !c || c->c_tiny;
}

// A patcher stands for itself; another object is asked for the patcher stored in its obex. Tiny
// objects are not asked. Null when x is not live or has no patcher.
void *toppatcher(void *x)
{
    if (!objlive_valid(x))
        return nullptr;
    void *p = nullptr;
    if (object_classname(x) == osy().jpatcher)
        p = x;
    else if (!is_tiny(x) && object_obex_lookup(x, osy().patcher, &p) != 0)
        p = nullptr;
    return p ? kiv_patcher_toppatcher_seam(p) : nullptr;
}

bool patcher_disabled(void *owner)
{
    // The flag byte lives in the patcher and is shared by threads, so it is reached through
    // atomic_ref here, as in raise_overflow and listener_free.
    unsigned char *b = kiv_patcher_disabledbyte_seam(outlet_errorpatcher(owner));
    return b && std::atomic_ref<unsigned char>(*b).load(std::memory_order_relaxed);
}

// Only asked while the disabled count is not 0.
bool sends_cut(outlet_threadstate *ts, void *owner)
{
    // A thread in overflow is cut off whatever the owner. Other threads lose only sends whose
    // owner leads to a disabled patcher.
    return ts->overflow || patcher_disabled(owner);
}

// ---- the overflow listener ----

struct kiv_outlet_error_listener {
    kiv_object ob;
    void *patcher;
    uint64_t patcher_serial;
    void *culprit;
    uint64_t culprit_serial;
    void *qelem;
};

void listener_report(void *arg)
{
    auto *l = static_cast<kiv_outlet_error_listener *>(arg);
    // The qelem runs this some time after the overflow, when the patcher or the culprit may have
    // been freed. The report needs both.
    if (!object_islive(l->patcher, l->patcher_serial) || !object_islive(l->culprit, l->culprit_serial))
        return;
    kiv_patcher_addobtrusiveerror_seam(l->patcher, l->culprit, kOverflowText, l);
}

void *listener_dismissed(kiv_outlet_error_listener *l)
{
    // Dismissing the message only frees the listener; listener_free does the work of enabling the
    // outlets, so other ways of freeing it have the same effect.
    freeobject(l);
    return nullptr;
}

void listener_free(kiv_outlet_error_listener *l)
{
    // The qelem goes first, since a pending call of listener_report would be handed this listener
    // after it is gone.
    if (l->qelem) {
        qelem_free(static_cast<kiv_qelem *>(l->qelem));
        l->qelem = nullptr;
    }
    if (object_islive(l->patcher, l->patcher_serial)) {
        if (unsigned char *b = kiv_patcher_disabledbyte_seam(l->patcher))
            std::atomic_ref<unsigned char>(*b).store(0);
        kiv_patcher_detachlistener_seam(l->patcher, l);
    }
    // Pairs with the increment in raise_overflow. It happens even when the patcher is already
    // gone, or the count would never return to 0 and sends would keep taking the slow path.
    g_disabled.fetch_sub(1);
}

kiv_class *listener_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("outlet_error_listener", nullptr, kmeth(listener_free),
                                 sizeof(kiv_outlet_error_listener), nullptr, 0);
        if (c) {
            class_addmethod(c, kmeth(listener_dismissed), "errordismissed", 0);
            class_register(ksyms().nobox, c);
        }
        return c;
    }();
    return cls;
}

// Called from frame_leave once the thread's outermost send has ended, so the report is built with
// the stack unwound. It disables the patcher first and then queues the message for later.
void raise_overflow(void *culprit)
{
    void *p = outlet_errorpatcher(culprit);
    unsigned char *b = kiv_patcher_disabledbyte_seam(p);
    // One report per patcher, whichever thread overflows first.
    if (!b || std::atomic_ref<unsigned char>(*b).exchange(1) != 0)
        return;
    g_disabled.fetch_add(1);
    auto *l = static_cast<kiv_outlet_error_listener *>(object_alloc(listener_class()));
    // Without a listener there would be no message to dismiss and nothing to enable the patcher
    // again, so both the byte and the count are put back.
    if (!l) {
        *b = 0;
        g_disabled.fetch_sub(1);
        return;
    }
    l->patcher = p;
    l->patcher_serial = object_serial(p);
    l->culprit = culprit;
    l->culprit_serial = object_serial(culprit);
    l->qelem = qelem_new(l, listener_report);
    kiv_patcher_attachlistener_seam(p, l);
    qelem_set(static_cast<kiv_qelem *>(l->qelem));
}

// ---- the send frame ----

struct Frame {
    outlet_threadstate *ts;
    void *owner;
    long proxy_saved;
    bool proxied;
};

bool owner_proxied(void *owner)
{
    kiv_class *c = owner ? kobj_class(owner) : nullptr;
    return c && (c->c_flags & kProxyInletFlag);
}

// Closes a frame opened by frame_enter, including one refused for lack of stack. Only the
// outermost leave, where depth drops to 0, turns an overflow into a report; inner ones leave the
// mark set so that the sends around them stop as well.
void frame_leave(Frame &f)
{
    if (f.proxied && f.proxy_saved)
        kiv_proxy_settlsinlet_seam(f.owner, f.proxy_saved);
    if (--f.ts->depth == 0 && f.ts->overflow) {
        void *culprit = f.ts->culprit;
        // Raising comes before the thread's own mark is dropped. The count thus goes from 1 to 2
        // and back to 1 when a report is made, and never touches 0 while the patcher is being
        // disabled.
        raise_overflow(culprit);
        f.ts->overflow = 0;
        f.ts->culprit = nullptr;
        g_disabled.fetch_sub(1);
    }
}

// Steps 1 to 5 of a send; false when nothing may be delivered.
inline bool frame_enter(Frame &f, kiv_outlet *o, const char *here)
{
    f.ts = threadstate();
    if (!f.ts)
        return false;
    f.owner = o->owner;
    // This refusal comes before depth and the proxy inlet are touched, so the caller must not call
    // frame_leave after it.
    if (g_disabled.load(std::memory_order_relaxed) != 0 && sends_cut(f.ts, f.owner))
        return false;
    f.proxied = owner_proxied(f.owner);
    // The owner's proxy inlet is taken before delivery, because receivers may send back into the
    // owner and change it. frame_leave puts it back when it was not 0.
    f.proxy_saved = f.proxied ? kiv_proxy_getinlet_reset_seam(f.owner) : 0;
    // Counted before the stack check because the refusal below ends through frame_leave, which
    // subtracts one. A refused send nested in 200 others goes from 200 to 201 and back, and the
    // report waits; a refused outermost one goes from 0 to 1 to 0 and reports at once.
    f.ts->depth++;
    // The stack grows downwards on the supported targets, so a frame address above the limit means
    // there is room left.
    if (uint64_t(reinterpret_cast<uintptr_t>(here)) > f.ts->stacklimit)
        return true;
    f.ts->culprit = f.owner;
    // The count rises only on the first overflow of the thread, to match the single decrement when
    // depth reaches 0.
    if (!f.ts->overflow) {
        f.ts->overflow = 1;
        g_disabled.fetch_add(1);
    }
    frame_leave(f);
    return false;
}

// Asked after each delivery, so that a send stops in the middle of its list once a receiver
// further down has overflowed or its patcher was disabled.
inline bool stop_delivery(const Frame &f)
{
    return g_disabled.load(std::memory_order_relaxed) != 0 && sends_cut(f.ts, f.owner);
}

// Frees the retired records if no walk is running. The count is tested again under the lock, as
// another walk may have begun since the caller looked. The list is detached under the lock but
// freed after it, so record destructors do not run while it is held.
void reclaim(kiv_outlet *o)
{
    outlet_lock(o->owner);
    kiv_dll *r = nullptr;
    if (o->walkers.load() == 0)
        r = o->retired.exchange(nullptr);
    outlet_unlock(o->owner);
    while (r) {
        // The link is read before the free, since it is stored inside the record.
        kiv_dll *n = r->retired;
        freeobject(r);
        r = n;
    }
}

// Walks the live list; a removed record is skipped, and its successor link
// stays valid because it is not freed while this walk runs.
template <class F>
inline void walk(kiv_outlet *o, const Frame *f, F &&call)
{
    // The walker is counted before head is read. The other way round, outlet_rm could find no
    // walkers and free the very record this walk had just picked up.
    o->walkers.fetch_add(1);
    kiv_dll *c = o->head.load();
    while (c) {
        // The successor is taken before the call, which may remove connections. If that successor
        // is removed meanwhile, it is marked dead and skipped when its turn comes. Connections
        // added during the walk go in front of the head and are not visited by it.
        kiv_dll *next = c->next.load(std::memory_order_acquire);
        if (!c->dead.load(std::memory_order_acquire)) {
            call(c);
            if (f && stop_delivery(*f))
                break;
        }
        c = next;
    }
    if (o->walkers.fetch_sub(1) == 1 && o->retired.load())
        reclaim(o);
}

// Tells the monitor stored under the "monitor" key of the connection record about a message.
// Senders call it just before the delivery itself, and only when bit 0 of the record's flags is
// set.
void monitor_notify(kiv_dll *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    void *m = nullptr;
    if (object_obex_lookup(c, osy().monitor, &m) == 0 && m)
        object_method_imp(m, osy().monitor, s, reinterpret_cast<void *>(intptr_t(ac)), av, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
}

// The entry of an untyped send of s, or null after its report.
kiv_messlist *untyped_entry(void *r, kiv_symbol *s)
{
    // The lookup may answer with an entry for another selector. That is refused, because
    // deliver_plain casts the function to the exact signature of s.
    kiv_messlist *m = object_mess(r, s);
    if (m && m->m_sym == s && m->m_fun)
        return m;
    if (!objlive_valid(r))
        error("bad receiver");
    else
        object_error(r, "doesn't understand \"%s\"", s->name);
    return nullptr;
}

// ---- records ----

void dll_free(kiv_dll *c)
{
    // A dead record was already unlinked by outlet_rm, and its neighbours may have been freed
    // since, so its links must not be followed.
    if (c->dead.load())
        return;
    kiv_dll *n = c->next.load(), *p = c->prev.load();
    // The neighbours are changed only if they still point at this record.
    if (n && n->prev.load() == c)
        n->prev.store(p);
    if (p && p->next.load() == c)
        p->next.store(n);
}

// Links the new record in front of next but does not publish it. outlet_add stores it in head only
// after filling it in, so a walk cannot meet it half made.
kiv_dll *dll_new(kiv_dll *next)
{
    auto *c = static_cast<kiv_dll *>(object_alloc(dll_class()));
    if (!c)
        return nullptr;
    c->next.store(next);
    c->prev.store(nullptr);
    if (next)
        next->prev.store(c);
    return c;
}

// These adapters make an outlet record a receiver in its own right: a message arriving at it
// starts a new send, with its own frame and depth check.
void *outlet_m_bang(void *o) { return outlet_bang(o); }
void *outlet_m_int(void *o, kiv_atom_long n) { return outlet_int(o, n); }
void *outlet_m_float(void *o, double f) { return outlet_float(o, f); }
void *outlet_m_list(void *o, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    return outlet_list(o, s, short(ac), av);
}
void *outlet_m_anything(void *o, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    return outlet_anything(o, s, short(ac), av);
}

void outlet_free(kiv_outlet *o)
{
    outlet_lock(o->owner);
    while (kiv_dll *h = o->head.load()) {
        // The lock is already held here and outlet_rm takes it again, so it has to allow nested
        // entry by the same thread. checkconnect refuses duplicates, so searching by receiver
        // finds the head record itself.
        outlet_rm(o, h->w1);
        if (o->head.load() == h) // not removable: drop it
            o->head.store(h->next.load());
    }
    outlet_unlock(o->owner);
    // Done after the unlock because reclaim takes the lock itself. It collects records that were
    // retired during earlier walks.
    if (o->walkers.load() == 0 && o->retired.load())
        reclaim(o);
    if (auto *owner = static_cast<kiv_object *>(o->owner)) {
        bool found = false;
        if (owner->o_outlet == o) {
            owner->o_outlet = o->next;
            found = true;
        } else {
            for (kiv_outlet *p = owner->o_outlet; p; p = p->next) {
                if (p->next == o) {
                    p->next = o->next;
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            post_bug("outlet: %s: didn't find it", object_classname(owner)->name);
    }
    if (o->lm_atoms)
        sysmem_freeptr(o->lm_atoms);
}

kiv_outlet *make_outlet(void *owner, kiv_symbol *type)
{
    auto *o = static_cast<kiv_outlet *>(object_alloc(outlet_class()));
    if (!o)
        return nullptr;
    o->owner = owner;
    o->type = type;
    return o;
}

// The chain of a live owner that can hold outlets, or null.
kiv_object *chain_owner(void *owner)
{
    // Liveness is tested before the class is read, so a stale owner pointer is not followed. A
    // null result makes outlet_new and its relatives return an outlet that is in no chain.
    if (!owner || !objlive_valid(owner) || is_tiny(owner))
        return nullptr;
    return static_cast<kiv_object *>(owner);
}

// Nonzero means refused. The tests run in order: dead receiver, duplicate, untyped outlet
// (accepted), the receiver's own "checkin" method, and last the methods it has. With report false
// the questions are the same but nothing is posted, which is what outlet_canadd needs.
int checkconnect(kiv_outlet *o, void *r, bool report)
{
    const OutSyms &s = osy();
    if (!r || !objlive_valid(r))
        return 1;
    for (kiv_dll *c = o->head.load(); c; c = c->next.load()) {
        if (c->w1 == r) {
            if (report)
                object_warn(r, "outlet_add: already in table");
            return 1;
        }
    }
    if (!o->type)
        return 0;
    if (kiv_method ck = zgetfn(r, s.checkin)) {
        // A "checkin" answer of 0 accepts the connection and anything else refuses it. Either way
        // the answer is final and the receiver's methods are not examined.
        intptr_t answer = reinterpret_cast<intptr_t>(fn_as<void *(*)(void *, kiv_symbol *)>(ck)(r, o->type));
        if (answer == 0)
            return 0;
        if (report) {
            void *rc = is_inlet_record(r) ? static_cast<kiv_inlet *>(r)->i_owner : r;
            object_error(o->owner, "can't connect (%s) to (%s)", object_classname(o->owner)->name,
                         object_classname(rc)->name);
            object_error(o->owner, "(doesn't match \"%s\")", o->type->name);
        }
        return 1;
    }
    if (zgetfn(r, o->type) || zgetfn(r, s.anything))
        return 0;
    // The number types stand in for each other: an int outlet may connect to a receiver with only
    // a "float" method. A list outlet may too, since stdlist can hand the list's first number to
    // that method.
    if ((o->type == s.int_ || o->type == s.float_ || o->type == s.list) &&
        (zgetfn(r, s.int_) || zgetfn(r, s.float_)))
        return 0;
    return 1;
}

// Reads the list without counting as a walker, so the caller must hold the owner's lock.
kiv_dll *find_connection(kiv_outlet *o, void *r)
{
    for (kiv_dll *c = o->head.load(); c; c = c->next.load())
        if (c->w1 == r)
            return c;
    return nullptr;
}

} // namespace

// ---- classes ----

kiv_class *outlet_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("outlet", nullptr, kmeth(outlet_free), sizeof(kiv_outlet), nullptr, 0);
        if (!c)
            return c;
        c->c_tiny = 1;
        class_addmethod(c, kmeth(outlet_m_bang), "bang", 0);
        class_addmethod(c, kmeth(outlet_m_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(outlet_m_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(c, kmeth(outlet_m_list), "list", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(outlet_m_anything), "anything", KIV_A_GIMME, 0);
        class_register(ksyms().nobox, c);
        return c;
    }();
    return cls;
}

kiv_class *dll_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("dll", nullptr, kmeth(dll_free), sizeof(kiv_dll), nullptr, 0);
        if (c)
            class_register(ksyms().nobox, c);
        return c;
    }();
    return cls;
}

bool is_outlet_record(void *x)
{
    // Live first, then the class, so that a freed pointer is answered with false and not read.
    return x && objlive_valid(x) && kobj_class(x) == outlet_class();
}

// Connections change under the lock of the owner's scheduler.
kiv_critical connection_lock(void *owner)
{
    return static_cast<kiv_critical>(scheduler_getlock(scheduler_fromobject(owner)));
}

void outlet_lock(void *owner)
{
    // The lock is looked up from the owner on both entry and exit, so the owner must stay with the
    // same scheduler in between.
    critical_enter(connection_lock(owner));
}

void outlet_unlock(void *owner)
{
    critical_exit(connection_lock(owner));
}

// ---- creation and lookup ----

extern "C" KIV_EXPORT void *outlet_new(void *owner, const char *name)
{
    kiv_outlet *o = make_outlet(owner, name ? gensym(name) : nullptr);
    if (!o)
        return nullptr;
    if (kiv_object *ob = chain_owner(owner)) {
        // New outlets go to the front. After intout and then bangout on the same owner,
        // outlet_nth(owner, 0) is the bang outlet and outlet_nth(owner, 1) the int outlet.
        o->next = ob->o_outlet;
        ob->o_outlet = o;
    }
    return o;
}

extern "C" KIV_EXPORT void *bangout(void *owner) { return outlet_new(owner, "bang"); }
extern "C" KIV_EXPORT void *intout(void *owner) { return outlet_new(owner, "int"); }
extern "C" KIV_EXPORT void *floatout(void *owner) { return outlet_new(owner, "float"); }
extern "C" KIV_EXPORT void *listout(void *owner) { return outlet_new(owner, "list"); }

extern "C" KIV_EXPORT void *outlet_insert_after(void *owner, kiv_symbol *, kiv_symbol *type, void *previous)
{
    kiv_outlet *o = make_outlet(owner, type);
    if (!o)
        return nullptr;
    kiv_object *ob = chain_owner(owner);
    if (!ob)
        return o;
    auto *prev = static_cast<kiv_outlet *>(previous);
    // Without a predecessor the outlet becomes the first of the chain. outlet_append relies on
    // this when the owner has no outlets yet.
    if (!prev) {
        o->next = ob->o_outlet;
        ob->o_outlet = o;
    } else {
        o->next = prev->next;
        prev->next = o;
    }
    return o;
}

extern "C" KIV_EXPORT void *outlet_append(void *owner, kiv_symbol *ignored, kiv_symbol *type)
{
    kiv_object *ob = chain_owner(owner);
    kiv_outlet *last = ob ? ob->o_outlet : nullptr;
    while (last && last->next)
        last = last->next;
    return outlet_insert_after(owner, ignored, type, last);
}

extern "C" KIV_EXPORT void *outlet_nth(void *owner, kiv_atom_long n)
{
    kiv_object *ob = chain_owner(owner);
    if (!ob || n < 0)
        return nullptr;
    kiv_outlet *o = ob->o_outlet;
    while (o && n-- > 0)
        o = o->next;
    return o;
}

extern "C" KIV_EXPORT kiv_atom_long outlet_count(void *owner)
{
    kiv_object *ob = chain_owner(owner);
    kiv_atom_long n = 0;
    for (kiv_outlet *o = ob ? ob->o_outlet : nullptr; o; o = o->next)
        n++;
    return n;
}

extern "C" KIV_EXPORT void outlet_delete(void *outlet)
{
    if (!is_outlet_record(outlet))
        return;
    void *owner = static_cast<kiv_outlet *>(outlet)->owner;
    void *p = nullptr, *b = nullptr;
    // The patcher is asked to free its lines for this box and outlet before the outlet goes,
    // because the message carries the outlet's pointer.
    if (owner && objlive_valid(owner) && !is_tiny(owner) && object_obex_lookup(owner, osy().patcher, &p) == 0 &&
        p && object_obex_lookup(owner, osy().box, &b) == 0 && b)
        object_method_imp(p, osy().freelines, b, nullptr, outlet, nullptr, nullptr, nullptr, nullptr, nullptr);
    freeobject(outlet);
}

extern "C" KIV_EXPORT kiv_symbol *outlet_type(void *outlet)
{
    return outlet ? static_cast<kiv_outlet *>(outlet)->type : nullptr;
}

extern "C" KIV_EXPORT void *outlet_owner(void *outlet)
{
    return outlet ? static_cast<kiv_outlet *>(outlet)->owner : nullptr;
}

// ---- sending ----

namespace {
// One send inside its frame; here is the sender's own stack frame, for the
// depth check. Null when the send is refused, else 1.
template <class Body>
void *framed_send(kiv_outlet *o, const char *here, Body &&body)
{
    // The body always comes back here, since a stopped walk breaks out of its loop, so each
    // successful frame_enter gets its frame_leave. The result 1 says the send was allowed, even if
    // the outlet has no connections.
    Frame f;
    if (!frame_enter(f, o, here))
        return nullptr;
    body(f);
    frame_leave(f);
    return reinterpret_cast<void *>(1);
}

// Every live connection of o handed to call, inside one send's frame.
template <class Call>
void *framed_walk(kiv_outlet *o, const char *here, Call &&call)
{
    return framed_send(o, here, [&](const Frame &f) { walk(o, &f, call); });
}

// A bang, int or float: straight to the connection's entry when the outlet is
// typed for s, else looked up per receiver.
template <class Fn, class Notify, class... V>
void deliver_plain(kiv_outlet *o, const Frame &f, kiv_symbol *s, Notify &&notify, V... v)
{
    // For a typed outlet, outlet_add has already looked up the receiver's method for this very
    // selector, so the cached function is called with no search.
    if (o->type == s) {
        walk(o, &f, [&](kiv_dll *c) {
            if (c->flags & 1)
                notify(c);
            fn_as<Fn>(c->fn)(c->w1, v...);
        });
    } else {
        walk(o, &f, [&](kiv_dll *c) {
            if (kiv_messlist *m = untyped_entry(c->w1, s)) {
                if (c->flags & 1)
                    notify(c);
                fn_as<Fn>(m->m_fun)(c->w1, v...);
            }
        });
    }
}
} // namespace

// Gives the frame of the function it is written in, so it is used in the exported senders and
// passed down as here, not taken inside the helpers.
#define KIV_SEND_HERE static_cast<const char *>(__builtin_frame_address(0))

extern "C" KIV_EXPORT void *outlet_bang(void *x)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return nullptr;
    return framed_send(o, KIV_SEND_HERE, [&](const Frame &f) {
        kiv_symbol *s = osy().bang;
        deliver_plain<fn0>(o, f, s, [&](kiv_dll *c) { monitor_notify(c, s, 0, nullptr); });
    });
}

namespace {
// An int or float send; the monitor sees the number as one atom.
template <class Fn, class T>
void *send_number(void *x, const char *here, kiv_symbol *s, T v, kiv_err (*set)(kiv_atom *, T))
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return nullptr;
    return framed_send(o, here, [&](const Frame &f) {
        auto notify = [&](kiv_dll *c) {
            kiv_atom a;
            set(&a, v);
            monitor_notify(c, s, 1, &a);
        };
        deliver_plain<Fn>(o, f, s, notify, v);
    });
}
} // namespace

extern "C" KIV_EXPORT void *outlet_int(void *x, kiv_atom_long n)
{
    return send_number<fnl>(x, KIV_SEND_HERE, osy().int_, n, atom_setlong);
}

extern "C" KIV_EXPORT void *outlet_float(void *x, double v)
{
    return send_number<fnf>(x, KIV_SEND_HERE, osy().float_, v, atom_setfloat);
}

extern "C" KIV_EXPORT void *outlet_list(void *x, kiv_symbol *, short ac, kiv_atom *av)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return nullptr;
    kiv_symbol *s = osy().list;
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        // An empty list is not announced to the monitor, because stdlist delivers nothing for it.
        if ((c->flags & 1) && ac > 0)
            monitor_notify(c, s, ac, av);
        stdlist(c->w1, s, ac, av);
    });
}

extern "C" KIV_EXPORT void *outlet_list_sized(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // The largest count a short can hold. A list of 40000 atoms would wrap to -25536 and be
    // dropped by stdlist, so longer ones take the path below. Negative counts become 0.
    if (ac <= 32767)
        return outlet_list(x, s, short(ac < 0 ? 0 : ac), av);
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !av)
        return nullptr;
    kiv_symbol *list = osy().list;
    // beyond a 16-bit count: every receiver's "list" method with all of it
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        if (c->flags & 1)
            monitor_notify(c, list, ac, av);
        typedmess(c->w1, list, ac, av);
    });
}

extern "C" KIV_EXPORT void *outlet_anything(void *x, kiv_symbol *s, short ac, kiv_atom *av)
{
    // "list" gets the list rules, including the spreading over inlets in stdlist, instead of a
    // plain method lookup.
    if (s == osy().list)
        return outlet_list(x, s, ac, av);
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !s)
        return nullptr;
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        // A receiver with no entry for s is passed over, and its monitor hears nothing.
        if (kiv_messlist *m = typedmess_imp(c->w1, s, 0)) {
            if (c->flags & 1)
                monitor_notify(c, s, ac, av);
            typedmess_fun(c->w1, m, s, ac, av);
        }
    });
}

extern "C" KIV_EXPORT void *outlet_sendmessage(void *x, kiv_symbol *s)
{
    return outlet_anything(x, s, 0, nullptr);
}

// Picks the send by the first atom. A lone number goes out as int or float. The atoms 3 4 go out
// as a list of two, and foo 1 2 as the message foo with two arguments. A first atom of another
// type sends nothing.
extern "C" KIV_EXPORT void *outlet_atoms(void *x, short ac, kiv_atom *av)
{
    if (!x || ac <= 0 || !av)
        return nullptr;
    const kiv_atom &a = av[0];
    if (ac == 1) {
        switch (a.type) {
        case KIV_A_LONG: return outlet_int(x, a.w.l);
        case KIV_A_FLOAT: return outlet_float(x, a.w.f);
        case KIV_A_SYM: return outlet_anything(x, a.w.s, 0, nullptr);
        default: return nullptr;
        }
    }
    if (a.type == KIV_A_LONG || a.type == KIV_A_FLOAT)
        return outlet_list(x, osy().list, ac, av);
    if (a.type == KIV_A_SYM)
        return outlet_anything(x, a.w.s, short(ac - 1), av + 1);
    return nullptr;
}

extern "C" KIV_EXPORT void *outlet_msg(void *x, kiv_symbol *classname, kiv_symbol *selector, void *a, void *b)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return nullptr;
    // Not a send: it opens no frame, so neither the depth check nor a disabled patcher stops it.
    // Only connections to inlet records count, and only when the class name of the record's
    // destination is exactly classname.
    walk(o, nullptr, [&](kiv_dll *c) {
        if (!is_inlet_record(c->w1))
            return;
        void *d = static_cast<kiv_inlet *>(c->w1)->i_dest;
        if (d && object_classname(d) == classname)
            object_method_imp(d, selector, a, b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    return reinterpret_cast<void *>(1);
}

// Delivers a list to one receiver. A "list" method gets it whole. Otherwise the list is spread:
// for 1 2.5 3, the first inlet record gets 2.5, the next one 3, and last the object itself gets 1
// through its "int" method.
extern "C" KIV_EXPORT void stdlist(void *x, kiv_symbol *s, short ac, kiv_atom *av)
{
    if (ac <= 0 || !av || !x)
        return;
    const OutSyms &sy = osy();
    if (!s)
        s = sy.list;
    kiv_class *c = objlive_valid(x) ? kobj_class(x) : nullptr;
    if (!c) {
        error("bad receiver");
        return;
    }
    if (c->c_tiny) {
        fn_as<fngimme>(getfn(x, sy.list))(x, s, ac, av);
        return;
    }
    if (kiv_method m = zgetfn(x, sy.list)) {
        fn_as<fngimme>(m)(x, s, ac, av);
        return;
    }
    kiv_inlet *r = static_cast<kiv_object *>(x)->o_inlet;
    if (r && !is_inlet_record(r))
        r = nullptr; // the obex placeholder
    // The inlet advances with each atom, so an atom that is not a number leaves its inlet without
    // a message but does not shift the later ones. Surplus atoms are dropped.
    for (short i = 1; i < ac && r; i++, r = r->i_next) {
        if (av[i].type == KIV_A_LONG)
            inlet_deliver_int(r, av[i].w.l);
        else if (av[i].type == KIV_A_FLOAT)
            inlet_deliver_float(r, av[i].w.f);
    }
    // The first atom goes last, so the other inlets hold their new values when the object's main
    // method runs.
    if (av[0].type == KIV_A_LONG)
        fn_as<fnl>(getfn(x, sy.int_))(x, av[0].w.l);
    else if (av[0].type == KIV_A_FLOAT)
        fn_as<fnf>(getfn(x, sy.float_))(x, av[0].w.f);
}

// ---- grab ----

extern "C" KIV_EXPORT void *outlet_grab(void *x, void *first, kiv_symbol *s, short ac, kiv_atom *av)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !s)
        return nullptr;
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        void *target = c->w1;
        if (is_inlet_record(target))
            target = static_cast<kiv_inlet *>(target)->i_owner;
        if (!target || !objlive_valid(target) || is_tiny(target)) {
            error("grab: can only connect to leftmost inlet");
            return;
        }
        constexpr int kMax = 64;
        struct Saved {
            kiv_outlet *out;
            kiv_dll *head;
            kiv_symbol *type;
        } saved[kMax];
        int n = 0;
        auto *g = static_cast<kiv_outlet *>(first);
        // Outlets are paired one by one until either chain ends, the grabbing outlet o itself
        // comes up, or 64 pairs are made. With three target outlets and two lent ones, the third
        // keeps its own connections.
        for (kiv_outlet *t = static_cast<kiv_object *>(target)->o_outlet; t && g && g != o && n < kMax;
             t = t->next, g = g->next) {
            saved[n++] = {t, t->head.load(), t->type};
            // The connection list is lent, not copied. The type must move with it, because
            // deliver_plain calls the cached function only when the outlet's type equals the
            // selector, and those functions were looked up for g's type.
            t->head.store(g->head.load());
            t->type = g->type;
        }
        if (kiv_messlist *m = typedmess_imp(target, s, 0))
            typedmess_fun(target, m, s, ac, av);
        for (int i = 0; i < n; i++) {
            saved[i].out->head.store(saved[i].head);
            saved[i].out->type = saved[i].type;
        }
    });
}

extern "C" KIV_EXPORT void *outlet_grab_all(void *x, void *first, kiv_symbol *s, short ac, kiv_atom *av)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !s)
        return nullptr;
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        // Goes one step further out: each connected outlet record does its own grab on the targets
        // it leads to. Other receivers are skipped.
        if (is_outlet_record(c->w1))
            outlet_grab(c->w1, first, s, ac, av);
    });
}

// ---- connections ----

extern "C" KIV_EXPORT int outlet_add(void *x, void *receiver)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return 1;
    outlet_lock(o->owner);
    if (checkconnect(o, receiver, true)) {
        outlet_unlock(o->owner);
        return 1;
    }
    kiv_dll *c = dll_new(o->head.load());
    if (!c) {
        outlet_unlock(o->owner);
        return 1;
    }
    c->w1 = receiver;
    // Looked up once here for the typed path of deliver_plain. An untyped outlet has no fixed
    // selector, so its sends search per receiver.
    c->fn = o->type ? egetfn(receiver, o->type) : nullptr;
    c->flags = 0;
    // From here on walks can see the record, so its receiver, function and flags must be set
    // before this store.
    o->head.store(c);
    if (is_inlet_record(receiver))
        inlet_feeding_add(receiver, c, o);
    outlet_unlock(o->owner);
    return 0;
}

extern "C" KIV_EXPORT int outlet_canadd(void *x, void *receiver)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return 0;
    outlet_lock(o->owner);
    int refused = checkconnect(o, receiver, false);
    outlet_unlock(o->owner);
    return refused ? 0 : 1;
}

extern "C" KIV_EXPORT void outlet_rm(void *x, void *receiver)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return;
    outlet_lock(o->owner);
    kiv_dll *c = find_connection(o, receiver);
    if (!c) {
        outlet_unlock(o->owner);
        post_bug("outlet_rm: wasn't in table");
        return;
    }
    if (is_inlet_record(receiver))
        inlet_feeding_remove(receiver, c, o);
    // The removed record keeps its own next link, by which a walk standing on it finds the way
    // back to the live list.
    kiv_dll *p = c->prev.load(), *n = c->next.load();
    if (p)
        p->next.store(n);
    else
        o->head.store(n);
    if (n)
        n->prev.store(p);
    // Unlinked and marked first, then the walkers are counted. A walk that starts later cannot
    // reach the record; one already running may hold it, and then it is retired instead of freed.
    c->dead.store(1);
    if (o->walkers.load() > 0) {
        c->retired = o->retired.load();
        o->retired.store(c);
        c = nullptr;
    }
    outlet_unlock(o->owner);
    if (c)
        freeobject(c);
}

extern "C" KIV_EXPORT int outlet_isconnectedto(void *x, void *object)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !object)
        return 0;
    int found = 0;
    // Used as a walk so that a record cannot be freed while it is examined. A connection to an
    // inlet record also counts as one to the object owning that inlet.
    walk(o, nullptr, [&](kiv_dll *c) {
        if (c->w1 == object || (is_inlet_record(c->w1) && static_cast<kiv_inlet *>(c->w1)->i_owner == object))
            found = 1;
    });
    return found;
}

extern "C" KIV_EXPORT void outlet_notify(void *x)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !o->owner)
        return;
    if (kiv_method m = zgetfn(o->owner, osy().userconnect))
        fn_as<void *(*)(void *, void *)>(m)(o->owner, o);
}

// ---- monitors ----

namespace {
// change applied to the connection to receiver under the owner's lock; an
// error when there is none.
template <class Change>
kiv_err change_connection(void *x, void *receiver, kiv_symbol *key, Change change)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !key)
        return KIV_ERR_INVALID_PTR;
    outlet_lock(o->owner);
    kiv_dll *c = find_connection(o, receiver);
    kiv_err err = c ? change(c) : KIV_ERR_GENERIC;
    outlet_unlock(o->owner);
    return err;
}
} // namespace

extern "C" KIV_EXPORT kiv_err outlet_addmonitor(void *x, void *monitor, void *receiver, kiv_symbol *key,
                                                kiv_int32 flags)
{
    return change_connection(x, receiver, key, [&](kiv_dll *c) {
        // The flags are replaced, not merged, and an earlier entry under the same key is taken out
        // first. Bit 0 must be set for sends to notify the monitor.
        c->flags = kiv_uint32(flags);
        object_obex_chuck(c, key);
        return object_obex_storeflags(c, key, monitor, 1);
    });
}

extern "C" KIV_EXPORT kiv_err outlet_removemonitor(void *x, void *receiver, kiv_symbol *key, kiv_int32 mask)
{
    return change_connection(x, receiver, key, [&](kiv_dll *c) {
        // Clears only the bits in mask: flags 3 with mask 1 leaves 2. The entry under key is
        // removed even when other bits remain.
        c->flags &= ~kiv_uint32(mask);
        return object_obex_chuck(c, key);
    });
}

// Copies out the last message recorded on the outlet; the result is 1 if there is a selector, else
// 0. If *count is positive and *atoms is set, they describe the caller's buffer: with room for 3
// and 5 atoms stored, 3 are copied and *count becomes 3. Otherwise a new block is allocated, which
// the caller then owns.
extern "C" KIV_EXPORT int outlet_getlastmessage(void *x, kiv_symbol **s, kiv_atom_long *count, kiv_atom **atoms,
                                                kiv_uint32 *serial)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return 0;
    critical_enter(g_lastmsg_lock);
    kiv_int32 n = o->lm_count;
    // A single atom may be kept inside the outlet itself, with no separate block.
    const kiv_atom *src = n == 1 && !o->lm_atoms ? &o->lm_atom : o->lm_atoms;
    if (s)
        *s = o->lm_sel;
    if (serial)
        *serial = o->lm_serial;
    if (count && atoms) {
        if (*count > 0 && *atoms) {
            kiv_atom_long k = *count < n ? *count : n;
            if (src && k > 0)
                std::memcpy(*atoms, src, size_t(k) * sizeof(kiv_atom));
            *count = k;
        } else if (n > 0 && src) {
            *atoms = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
            if (*atoms)
                std::memcpy(*atoms, src, size_t(n) * sizeof(kiv_atom));
            *count = *atoms ? n : 0;
        } else {
            *count = 0;
        }
    }
    int has = o->lm_sel != nullptr;
    critical_exit(g_lastmsg_lock);
    return has;
}

// ---- the stack guard ----

extern "C" KIV_EXPORT void *outlet_errorpatcher(void *x)
{
    // The object's own patcher comes first. Failing that, the first connection of its first outlet
    // is followed to a receiver, and that receiver's patcher is used. Overflow reports and the
    // disabled check both go through here, so they agree on the patcher.
    if (void *p = toppatcher(x))
        return p;
    if (!objlive_valid(x) || is_tiny(x))
        return nullptr;
    kiv_outlet *first = static_cast<kiv_object *>(x)->o_outlet;
    kiv_dll *c = first ? first->head.load() : nullptr;
    if (!c)
        return nullptr;
    void *r = c->w1;
    if (is_inlet_record(r))
        r = static_cast<kiv_inlet *>(r)->i_owner;
    else if (is_outlet_record(r))
        r = static_cast<kiv_outlet *>(r)->owner;
    return toppatcher(r);
}

extern "C" KIV_EXPORT kiv_int32 outlet_disabledcount(void)
{
    return g_disabled.load();
}

extern "C" KIV_EXPORT kiv_atom_long outlet_retired_count(void *x)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return 0;
    outlet_lock(o->owner);
    kiv_atom_long n = 0;
    for (kiv_dll *r = o->retired.load(); r; r = r->retired)
        n++;
    outlet_unlock(o->owner);
    return n;
}

kiv_err outlet_init()
{
    // The lock is made only once, so a second call does not replace one that may be in use.
    if (!g_lastmsg_lock)
        critical_new(&g_lastmsg_lock);
    kiv_systhread_set_exit_hook(free_threadstate);
    // The listener class is made now too, so a failure shows at startup and not in the middle of
    // an overflow. A class that could not be made stays null, since the static is set only once.
    if (!outlet_class() || !dll_class() || !listener_class())
        return KIV_ERR_GENERIC;
    return 0;
}

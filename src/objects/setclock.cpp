// "setclock": named time bases that other objects schedule clocks on.
//
// A setclock's time is set or advanced by numbers ("pass", "add"), rises by
// itself at a rate ("mul"), interpolates between time stamps ("interp") or
// follows an outside time ("ext", "smpte"). Its clients are ordinary kernel
// clocks waiting in its wait list (the kernel's wait-list lock guards it);
// a run takes one due client at a time out under the lock and calls it
// without the lock. Clients run, and the messages that move the time are
// carried out, in the thread of the setclock's scheduler: a message that
// arrives on another thread is queued and run there by a clock.
//
// The first setclock of a name owns it (active); later ones of that name
// forward to it (secondary) and one of them takes the name over when the
// owner is freed. All setclocks are in one list, newest first, under
// g_lock, which also guards the owner links.
#include "objects/seq_classes.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_setclock.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_systime.h>

#include "kernel/builtin.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Modes from kExt on are moved along by the timer, kPass and kAdd by messages. kNone is the result
// of an unknown mode name: numbers are then ignored and time queries give the scheduler's time.
enum Mode : kiv_int32 { kNone = 0, kPass = 1, kAdd = 2, kExt = 4, kInterp = 5, kMul = 6, kSmpte = 7 };

constexpr double kJump = 500.0; // ms an outside time may jump before every client becomes due

// A message waiting for the scheduler's thread. It owns a copy of the arguments, because the
// sender's array need not outlast the call.
struct Pending {
    kiv_symbol *sel;
    std::vector<kiv_atom> atoms;
};

// The object header comes first, so a kiv_object pointer that is_setclock accepts can be cast to
// this type. Clients, time and mode matter on the owner; a secondary reaches them through primary.
struct t_setclock {
    kiv_object ob;
    kiv_clock *timer;
    kiv_clock_waitlist clients;
    kiv_symbol *name;
    kiv_int32 mode;
    // Atomic because time queries and client scheduling read it from other threads without a lock.
    std::atomic<double> time;
    // In "interp" the scheduler time of the previous number, from which do_number measures the gap
    // to the new one.
    double lastsys;
    // Divides the interval in "mul": factor 2 makes the time run at half speed.
    double factor;
    // Time between two firings of the timer, ms; do_ft1 keeps it from 0.001 to 50000.
    double interval;
    // What one firing adds: ms in "mul", 1/1024 ms in "interp".
    double step;
    // The interpolated time in units of 1/1024 ms.
    double interpaccum;
    // The last number received in "interp": the distance from laststamp to the stamp expected
    // next.
    double increment;
    double laststamp;
    // The setclock the timer runs on, or null for the scheduler.
    t_setclock *source;
    t_setclock *nextinlist;
    // The owner this setclock forwards to, or null when it forwards to none.
    t_setclock *primary;
    kiv_symbol *modename;
    void *outlet;
    kiv_scheduler *sched;
    // messages from other threads, run on the scheduler by the handoff clock
    std::mutex *pending_lock;
    std::vector<Pending> *pending;
    kiv_clock *handoff;
};

// Stays null until registration succeeds, and is_setclock answers false until then.
kiv_class *g_class = nullptr;
std::once_flag g_once;
std::mutex g_lock;
t_setclock *g_all = nullptr;

struct Syms {
    kiv_symbol *pass, *float_, *set, *reset, *ft1, *clock, *B;
};

const Syms &syms()
{
    static const Syms s = {gensym("pass"), gensym("float"), gensym("set"), gensym("reset"),
                           gensym("ft1"),  gensym("clock"), gensym("#B")};
    return s;
}

bool is_setclock(void *x)
{
    return x && g_class && object_class(x) == g_class;
}

t_setclock *owner_locked(t_setclock *x)
{
    // The caller holds g_lock, since freeing an owner relinks these pointers. Null gives null.
    while (x && x->primary)
        x = x->primary;
    return x;
}

t_setclock *owner_of(t_setclock *x)
{
    std::lock_guard<std::mutex> g(g_lock);
    return owner_locked(x);
}

bool timer_mode(kiv_int32 mode)
{
    return mode == kExt || mode == kInterp || mode == kMul || mode == kSmpte;
}

double sched_now(t_setclock *x)
{
    double t = 0;
    scheduler_gettime(x->sched, &t);
    return t;
}

// The outside times of modes "ext" and "smpte": nothing in the program sets
// them, so both follow the system timer, as getexttime does.
double outside_time()
{
    return systimer_gettime();
}

double fgettime(t_setclock *o)
{
    // A null setclock counts as kNone, so callers holding no setclock get the time of the current
    // scheduler.
    switch (o ? o->mode : kNone) {
    case kPass:
    case kAdd:
    case kMul:
        return o->time.load();
    case kExt:
    case kSmpte:
        return outside_time();
    default:
        return sched_gettime_current();
    }
}

// Sets the timer to fire after ms, on the source setclock when there is one.
void arm_timer(t_setclock *o, double ms)
{
    // The timer is made in activate, so a setclock that never owned its name has none.
    if (!o->timer)
        return;
    if (o->source)
        setclock_fdelay(&o->source->ob, o->timer, ms);
    else
        clock_fdelay(o->timer, ms);
}

// Runs every client due by t, each at its own due time; the time then goes
// back to what it was.
void run_due(t_setclock *o, double t)
{
    const double saved = o->time.load();
    // Clients are popped one by one, not as a batch, so one that schedules itself again within t
    // runs again in the same pass.
    for (;;) {
        // As in a scheduler's pass, each client runs inside the global
        // section, so freeing or unsetting it elsewhere waits for the call.
        critical_enter(nullptr);
        clock_waitlist_lock();
        double due = 0;
        kiv_clock *c = clock_waitlist_popdue_locked(&o->clients, t, &due);
        if (!c) {
            clock_waitlist_unlock();
            critical_exit(nullptr);
            break;
        }
        kiv_clockfn fn;
        void *owner;
        uint64_t serial;
        // Function, owner and serial are copied out while the list is locked, because the clock
        // may be set again or freed once the lock is gone.
        clock_target_locked(c, &fn, &owner, &serial);
        // A client sees its own due time as the current time. With t at 125, one due at 100 that
        // asks for 10 ms more runs again at 110 and 120 and then waits for 130, without drift.
        o->time.store(due);
        clock_waitlist_unlock();
        // A serial other than 0 lets the call be skipped when the owner has been freed meanwhile;
        // 0 means there is nothing to check.
        if (fn && (!serial || object_islive(owner, serial)))
            fn(owner);
        critical_exit(nullptr);
    }
    o->time.store(saved);
}

void advance_to(t_setclock *o, double t)
{
    switch (o->mode) {
    case kPass:
        o->time.store(t);
        break;
    case kExt:
    case kSmpte: {
        const double jump = t - o->time.load();
        // A change of exactly 500 ms is still a normal advance. After activate the time is 0, so a
        // first outside time of 90000 counts as a jump.
        if (jump > kJump || jump < -kJump) {
            clock_waitlist_lock();
            clock_waitlist_setdue_locked(&o->clients, jump); // all become due
            clock_waitlist_unlock();
        }
        o->time.store(t);
        break;
    }
    case kInterp: {
        o->interpaccum += o->step;
        // The time stops 1 short of the next expected stamp, however late that stamp is. With
        // laststamp 100 and increment 10 it waits at 109, and the next number takes it to 110.
        const double cap = o->laststamp + o->increment - 1;
        const double v = o->interpaccum / 1024;
        o->time.store(v < cap ? v : cap);
        break;
    }
    case kMul:
        o->time.store(o->time.load() + o->step);
        o->lastsys = t;
        break;
    default:
        break;
    }
}

void update(t_setclock *o)
{
    // The time moves first, then the clients due by the new time run; the other order would leave
    // them waiting until the next update.
    advance_to(o, fgettime(o));
    run_due(o, o->time.load());
}

void timer_fn(void *owner)
{
    auto *o = static_cast<t_setclock *>(owner);
    update(o);
    // Set again after the clients have run, so an interval changed by one of them already counts
    // for this delay.
    arm_timer(o, o->interval);
}

kiv_int32 parse_mode(t_setclock *x)
{
    static const struct {
        const char *name;
        kiv_int32 mode;
    } modes[] = {{"pass", kPass}, {"add", kAdd}, {"ext", kExt}, {"interp", kInterp}, {"mul", kMul}, {"smpte", kSmpte}};
    // Symbols are unique per name, so comparing pointers is enough. An unknown name posts an error
    // and leaves the setclock in kNone.
    for (const auto &m : modes)
        if (x->modename == gensym(m.name))
            return m.mode;
    object_error(x, "setclock: no mode %s", x->modename && x->modename->name ? x->modename->name : "");
    return kNone;
}

// Makes x the owner of its name; under g_lock.
void claim(t_setclock *x)
{
    x->primary = nullptr;
    x->name->thing = &x->ob;
}

// Starts the owner of a name: its timer and its mode. Outside g_lock, which
// is never held while clocks are set or anything is posted (freeing holds
// the kernel's lock before g_lock).
void activate(t_setclock *x)
{
    // An heir may come here long after it was made; the timer is created on the first activation
    // and kept.
    if (!x->timer)
        x->timer = clock_new(x, timer_fn);
    x->mode = parse_mode(x);
    if (x->mode == kMul) {
        const double now = sched_now(x);
        x->time.store(now);
        x->lastsys = now;
        // Without a factor the time runs at normal speed, and the division below never meets 0.
        if (x->factor == 0)
            x->factor = 1.0;
        x->interpaccum = 0;
        x->step = x->interval / x->factor;
    } else if (x->mode == kExt || x->mode == kSmpte) {
        x->time.store(0);
        x->lastsys = 0;
    }
    // These modes start moving at once. "interp" has no stamps to move between yet, so its timer
    // starts with a message.
    if (x->mode == kMul || x->mode == kExt || x->mode == kSmpte)
        clock_fdelay(x->timer, 0);
}

// ---- the messages, on the owner, in the scheduler's thread ----

void do_number(t_setclock *o, double v)
{
    switch (o->mode) {
    case kPass:
        o->time.store(v);
        update(o);
        break;
    case kAdd:
        o->time.store(o->time.load() + v);
        update(o);
        break;
    case kMul:
        // A 0 keeps the old rate, since the step is a division by the number; the timer is still
        // fired at once.
        if (v != 0) {
            o->factor = v;
            o->interpaccum = 0;
            o->step = o->interval / v;
        }
        arm_timer(o, 0);
        break;
    case kInterp: {
        // First the old stretch is finished: with laststamp 100 and increment 10, clients due by
        // 109 run, then the time becomes 110, the start of the new stretch.
        o->time.store(o->laststamp + o->increment - 1);
        run_due(o, o->time.load());
        o->increment = v;
        o->time.store(o->time.load() + 1);
        const double s = sched_now(o);
        double d = s - o->lastsys;
        // Written this way round to catch NaN as well as 0 and negative gaps, all of which would
        // spoil the division below.
        if (!(d > 0))
            d = 1.0;
        // The new stretch is assumed to last as long as the gap just measured. With v 20, interval
        // 5 and d 1000 the step is 102.4, or 0.1 ms per firing, so 200 firings cover the 20.
        o->step = (o->increment * o->interval * 1024) / d;
        o->lastsys = s;
        o->interpaccum = o->time.load() * 1024;
        o->laststamp = o->time.load();
        arm_timer(o, 0);
        break;
    }
    default:
        break;
    }
}

void do_ft1(t_setclock *o, double v)
{
    // The negated test sends NaN to the lower limit too. A timer already set keeps its delay; the
    // new interval counts from the next time it is set.
    o->interval = !(v >= 0.001) ? 0.001 : v > 50000 ? 50000 : v;
    if (o->mode == kMul) {
        // The step depends on the interval, so it is worked out again here to keep the rate the
        // same.
        o->step = o->interval / (o->factor == 0 ? 1.0 : o->factor);
        o->interpaccum = 0;
    }
}

void do_set(t_setclock *o, kiv_atom_long n)
{
    // The number replaces the time in "pass" and "add" and is added to it otherwise: at 300, a set
    // of 50 gives 50 in "pass", and 350 in "mul" before update adds its step.
    if (o->mode == kPass || o->mode == kAdd)
        o->time.store(double(n));
    else
        o->time.store(o->time.load() + double(n));
    update(o);
    if (timer_mode(o->mode))
        arm_timer(o, o->interval);
}

void do_reset(t_setclock *o, double v)
{
    if (o->mode != kInterp)
        return;
    o->time.store(v);
    // The stamp and the accumulator move with the time, or the next firing would compute the old
    // position again.
    o->laststamp = o->lastsys = v;
    o->interpaccum = v * 1024;
}

void do_clock(t_setclock *o, kiv_symbol *name)
{
    if (o->mode == kNone)
        return;
    t_setclock *src = nullptr;
    if (name && name->name && *name->name) {
        // The symbol may be bound to an object of another class, so this is checked before the
        // cast. On an error the old source stays in use.
        if (!is_setclock(name->thing)) {
            object_error(o, "%s not a setclock", name->name);
            return;
        }
        src = reinterpret_cast<t_setclock *>(name->thing);
    }
    o->source = src;
    if (timer_mode(o->mode) && o->timer) {
        // Taken off the old time base first, then set on the new one with no delay.
        clock_unset(o->timer);
        // without a source the timer goes back to the scheduler
        arm_timer(o, 0);
    }
}

double first_number(kiv_atom_long ac, const kiv_atom *av, double otherwise)
{
    if (ac > 0 && av && (av[0].type == KIV_A_LONG || av[0].type == KIV_A_FLOAT))
        return atom_getfloat(av);
    return otherwise;
}

void carry_out(t_setclock *x, kiv_symbol *sel, kiv_atom_long ac, kiv_atom *av)
{
    // The owner is looked up when the message runs, not when it was queued, so a waiting message
    // reaches whichever setclock owns the name by then.
    t_setclock *o = owner_of(x);
    const Syms &s = syms();
    if (sel == s.float_)
        do_number(o, first_number(ac, av, 0));
    else if (sel == s.set)
        do_set(o, ac > 0 && av ? atom_getlong(av) : 0);
    else if (sel == s.reset)
        do_reset(o, first_number(ac, av, 0));
    else if (sel == s.ft1)
        do_ft1(o, first_number(ac, av, 0));
    else if (sel == s.clock)
        do_clock(o, ac > 0 && av && av[0].type == KIV_A_SYM ? av[0].w.s : nullptr);
}

// ---- hand-over from other threads ----

bool in_scheduler_thread(t_setclock *x)
{
    kiv_scheduler *s = x->sched;
    // For the global scheduler the right thread depends on overdrive: the timer thread when it is
    // on, the main thread when it is off. Any other scheduler is compared with the one running
    // now.
    if (!s || s == scheduler_getglobal() || (scheduler_getflags(s) & KIV_SCHEDULER_GLOBALTIME))
        return sched_getoverdrive() ? systhread_istimerthread() != 0 : systhread_ismainthread() != 0;
    return scheduler_get() == s;
}

void handoff_fn(void *owner)
{
    auto *x = static_cast<t_setclock *>(owner);
    std::vector<Pending> batch;
    {
        std::lock_guard<std::mutex> g(*x->pending_lock);
        // The swap empties the queue in one move, and the messages are run without the lock, so a
        // client they call may queue another message without deadlock.
        batch.swap(*x->pending);
    }
    for (Pending &p : batch)
        carry_out(x, p.sel, kiv_atom_long(p.atoms.size()), p.atoms.data());
}

void message(t_setclock *x, kiv_symbol *sel, kiv_atom_long ac, kiv_atom *av)
{
    if (in_scheduler_thread(x) || !x->handoff) {
        carry_out(x, sel, ac, av);
        return;
    }
    {
        std::lock_guard<std::mutex> g(*x->pending_lock);
        // Null or empty arguments give an empty vector. The queue keeps the order of arrival, and
        // one firing of the handoff clock carries out all that has gathered.
        x->pending->push_back(Pending{sel, std::vector<kiv_atom>(av, av + (ac > 0 && av ? ac : 0))});
    }
    clock_fdelay(x->handoff, 0);
}

void message_number(t_setclock *x, kiv_symbol *sel, double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    message(x, sel, 1, &a);
}

void *m_int(t_setclock *x, kiv_atom_long n) { message_number(x, syms().float_, double(n)); return nullptr; }
void *m_float(t_setclock *x, double v) { message_number(x, syms().float_, v); return nullptr; }
void *m_ft1(t_setclock *x, double v) { message_number(x, syms().ft1, v); return nullptr; }

void *m_set(t_setclock *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    message(x, syms().set, 1, &a);
    return nullptr;
}

void *m_reset(t_setclock *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    message_number(x, syms().reset, first_number(ac, av, 0));
    return nullptr;
}

void *m_clock(t_setclock *x, kiv_symbol *name)
{
    kiv_atom a;
    atom_setsym(&a, name ? name : gensym(""));
    message(x, syms().clock, 1, &a);
    return nullptr;
}

void *m_bang(t_setclock *x)
{
    t_setclock *o = owner_of(x);
    if (o && o->mode != kNone)
        outlet_float(x->outlet, o->time.load());
    return nullptr;
}

void *m_delay(t_setclock *x, kiv_clock *c, kiv_atom_long ms) { setclock_delay(&x->ob, c, ms); return nullptr; }
void *m_fdelay(t_setclock *x, kiv_clock *c, double ms) { setclock_fdelay(&x->ob, c, ms); return nullptr; }
void *m_unset(t_setclock *x, kiv_clock *c) { setclock_unset(&x->ob, c); return nullptr; }

void *m_dblclick(t_setclock *x)
{
    t_setclock *o = owner_of(x);
    struct Line {
        double due;
        kiv_clockfn fn;
        void *owner;
    };
    std::vector<Line> lines;
    clock_waitlist_lock();
    // Lines are copied under the wait-list lock and posted after it is released. run_due enters
    // the global section before that lock, and posting inside it would reverse the order.
    clock_waitlist_each_locked(
        &o->clients,
        [](void *to, double due, kiv_clockfn fn, void *owner) {
            static_cast<std::vector<Line> *>(to)->push_back({due, fn, owner});
        },
        &lines);
    clock_waitlist_unlock();
    object_post(x, "setclock %s at %.4f:", o->name ? o->name->name : "system clock", o->time.load());
    long i = 0;
    for (const Line &l : lines)
        object_post(x, " %ld time %.4f fun %lx owner %s", i++, l.due,
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(l.fn)), object_classname(l.owner)->name);
    return nullptr;
}

void *m_assist(t_setclock *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (!s)
        return nullptr;
    if (m == 1)
        std::snprintf(s, 512, a == 0 ? " Time Values or Adjustments" : " Time Update Interval");
    else
        std::snprintf(s, 512, " Current Time of Clock (bang Message)");
    return nullptr;
}

void setclock_free(t_setclock *x)
{
    t_setclock *heir = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        clock_waitlist_lock();
        // Waiting clients are detached, not passed on to the heir; this comes first, while no pass
        // can take one from the list.
        clock_waitlist_detachall_locked(&x->clients);
        clock_waitlist_unlock();
        if (x->name && x->name->thing == &x->ob) {
            // The list runs newest first, so the newest secondary inherits and the others are
            // pointed at it. With C, B, A in the list and A freed, C becomes owner and B forwards
            // to C.
            for (t_setclock *y = g_all; y; y = y->nextinlist) {
                if (y == x || y->primary != x)
                    continue;
                if (!heir) {
                    heir = y;
                    claim(y);
                } else {
                    y->primary = heir;
                }
            }
            if (!heir)
                x->name->thing = nullptr;
        }
        // Walking the links, not the objects, removes the head like any other entry. A setclock
        // the constructor gave up on was never linked, and nothing is found.
        for (t_setclock **p = &g_all; *p; p = &(*p)->nextinlist)
            if (*p == x) {
                *p = x->nextinlist;
                break;
            }
    }
    if (x->timer) {
        // With a source the timer may be waiting in another setclock's list, so it is taken out
        // before it is freed.
        if (x->source)
            clock_unset(x->timer);
        clock_free(x->timer);
        x->timer = nullptr;
    }
    // Only now that g_lock is released may the heir set clocks and post.
    if (heir)
        activate(heir);
    if (x->handoff)
        clock_free(x->handoff);
    // Freed after the handoff clock, whose function uses both.
    delete x->pending;
    delete x->pending_lock;
}

void class_make()
{
    kiv_class *c = class_new("setclock", kmeth(setclock_new), kmeth(setclock_free), sizeof(t_setclock), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(m_bang), "bang", 0);
    class_addmethod(c, kmeth(m_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_ft1), "ft1", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_set), "set", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_clock), "clock", KIV_A_OPTSYM, 0);
    class_addmethod(c, kmeth(m_reset), "reset", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_delay), "delay", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_fdelay), "fdelay", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_unset), "unset", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_dblclick), "dblclick", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    if (class_register(ksyms().box, c) == 0)
        g_class = c;
}

} // namespace

// ---- constructor and class ----

extern "C" KIV_EXPORT void *setclock_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Makes sure the class exists before an instance is allocated from it, whoever calls the
    // constructor.
    setclock_initclass();
    const Syms &s = syms();
    if (ac < 1 || !av || av[0].type != KIV_A_SYM || !av[0].w.s) {
        object_error(s.B->thing, "setclock: bad arguments");
        return nullptr;
    }
    auto *x = static_cast<t_setclock *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The kernel allocates plain memory and runs no C++ constructors, so the atomic is constructed
    // in place; the mutex and the vector are made with new for the same reason.
    new (&x->time) std::atomic<double>(0.0);
    x->name = av[0].w.s;
    // The arguments are name, mode and factor: "foo mul 2" is named foo and runs at half speed.
    // The mode defaults to "pass", and a missing factor stays 0 until activate replaces it.
    x->modename = ac > 1 && av[1].type == KIV_A_SYM && av[1].w.s ? av[1].w.s : s.pass;
    x->factor = ac > 2 ? first_number(1, av + 2, 0) : 0;
    x->interval = 5.0;
    floatin(x, 1);
    x->outlet = outlet_new(x, nullptr);
    x->pending_lock = new (std::nothrow) std::mutex;
    x->pending = new (std::nothrow) std::vector<Pending>;
    x->handoff = clock_new(x, handoff_fn);
    if (!x->pending_lock || !x->pending || !x->handoff) {
        // Freeing runs setclock_free on a half-built object, so that function has to accept null
        // members.
        freeobject(x);
        return nullptr;
    }
    x->sched = clock_getscheduler(x->handoff);
    bool in_use = false, owner = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // Looking up the name and claiming it happen under one lock, so two setclocks made at the
        // same time cannot both become its owner.
        kiv_object *bound = x->name->thing;
        if (bound && !is_setclock(bound))
            in_use = true;
        else if (bound)
            x->primary = reinterpret_cast<t_setclock *>(bound);
        else
            claim(x);
        owner = !bound;
        x->nextinlist = g_all;
        g_all = x;
    }
    if (in_use)
        object_error(x, "%s in use", x->name->name);
    if (owner)
        activate(x);
    return x;
}

extern "C" KIV_EXPORT void setclock_initclass(void)
{
    std::call_once(g_once, class_make);
}

// ---- exported ----

namespace {
t_setclock *as_owner(kiv_object *s)
{
    // Null for anything that is not a setclock, which the exported functions take as the scheduler
    // itself.
    return is_setclock(s) ? owner_of(reinterpret_cast<t_setclock *>(s)) : nullptr;
}
} // namespace

extern "C" KIV_EXPORT void setclock_fdelay(kiv_object *s, kiv_clock *c, double ms)
{
    if (!c)
        return;
    t_setclock *o = as_owner(s);
    if (!o) {
        clock_fdelay(c, ms);
        return;
    }
    // The due time is absolute on the setclock: at 200, a delay of 50 is due at 250, however long
    // that takes in real time.
    clock_waitlist_insert(&o->clients, c, o->time.load() + ms);
}

extern "C" KIV_EXPORT void setclock_delay(kiv_object *s, kiv_clock *c, kiv_atom_long ms)
{
    if (!as_owner(s))
        clock_delay(c, ms);
    else
        setclock_fdelay(s, c, double(ms));
}

extern "C" KIV_EXPORT void setclock_unset(kiv_object *, kiv_clock *c)
{
    // The kernel clock can be unset whichever time base it waits on, so the setclock is not
    // needed.
    clock_unset(c);
}

extern "C" KIV_EXPORT double setclock_fgettime(kiv_object *s)
{
    return fgettime(as_owner(s));
}

extern "C" KIV_EXPORT void setclock_getftime(kiv_object *s, double *time)
{
    if (time)
        *time = setclock_fgettime(s);
}

extern "C" KIV_EXPORT kiv_int32 setclock_gettime(kiv_object *s)
{
    const kiv_atom_long t = flow_trunc(setclock_fgettime(s));
    // Times beyond 32 bits stop at the limit and do not wrap: 3000000000 gives 2147483647.
    return kiv_int32(t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : t);
}

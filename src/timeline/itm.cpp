// The time objects: one per patcher and name, kept in a table while
// referenced; the position advances from the global scheduler's time only
// while the object runs.
#include "timeline/itm.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sched.h>

#include "kernel/builtin.h"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace {

// The position isn't counted up by a timer but worked out on demand: baseTicks plus the scheduler
// time since baseTime, scaled by the tempo. Whatever changes the speed or stops the clock must
// therefore first fold the elapsed time into the base pair. The exported functions read and change
// these fields under g_lock. An object starts with no references and leaves the table either with
// its last reference or with its patcher, whichever comes first.
struct Itm {
    kiv_object ob;
    void *patcher;
    kiv_symbol *name;
    kiv_atom_long refs;
    int running;
    double tempo;      // quarter notes per minute
    kiv_atom_long num, den;
    double baseTicks;  // the position when it last started or was moved
    double baseTime;   // the scheduler's time then
    kiv_scheduler *scheduler; // the patcher's
};

kiv_class *g_class = nullptr;
// Guards the table and the objects' changing fields. It is not recursive, so code that runs while
// it is held, such as itm_new, must not take it again.
std::mutex g_lock;
std::map<std::pair<void *, kiv_symbol *>, Itm *> &table()
{
    static std::map<std::pair<void *, kiv_symbol *>, Itm *> t;
    return t;
}

double now(const Itm *x)
{
    // Stays 0 if the scheduler writes nothing.
    double t = 0;
    scheduler_gettime(x->scheduler, &t);
    return t;
}

double usableTempo(const Itm *x)
{
    // A zero, negative or non-finite tempo runs as 120, while itm_gettempo still returns the value
    // that was set.
    return x->tempo > 0 && std::isfinite(x->tempo) ? x->tempo : 120.0;
}

// The position now; the lock is held.
double ticksNow(const Itm *x)
{
    if (!x->running)
        return x->baseTicks;
    // 480 ticks per quarter note and 60000 milliseconds per minute: 500 ms at 120 gives 480 ticks.
    return x->baseTicks + (now(x) - x->baseTime) * usableTempo(x) * 480.0 / 60000.0;
}

void rebase(Itm *x)
{
    // The position must come first, since ticksNow still needs the old baseTime.
    x->baseTicks = ticksNow(x);
    x->baseTime = now(x);
}

void *itm_new(void *patcher, kiv_symbol *name)
{
    auto *x = static_cast<Itm *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->name = name;
    x->refs = 0;
    x->running = 0;
    x->tempo = 120.0;
    x->num = 4;
    x->den = 4;
    x->baseTicks = 0;
    x->baseTime = 0;
    x->scheduler = scheduler_fromobject(patcher);
    // Registered under a unique name; the table, not this name, is how callers find the object.
    object_register(gensym("nobox"), symbol_unique(), x);
    // forgotten with its patcher, so a later patcher never finds it
    if (patcher)
        object_attach_byptr_register(x, patcher, gensym("nobox"));
    return x;
}

void itm_free(Itm *x)
{
    // itm_notify clears the patcher, so an object that outlives it doesn't detach from one that is
    // gone.
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
}

void itm_release(Itm *x, kiv_symbol *, short, kiv_atom *)
{
    object_free(x);
}

// The patcher going: the table forgets the object; the references held
// keep it, and one that nobody holds goes once the notice is over.
void *itm_notify(Itm *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    if (msg != gensym("free") || sender != x->patcher || !sender)
        return nullptr;
    bool unheld;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        auto it = table().find(std::make_pair(x->patcher, x->name));
        // Only an entry that still points to this object is removed.
        if (it != table().end() && it->second == x)
            table().erase(it);
        // From here itm_dereference finds no table entry either, because itm_getfromarg refuses a
        // null patcher as a key.
        x->patcher = nullptr;
        unheld = x->refs <= 0;
    }
    if (unheld)
        defer_low(x, reinterpret_cast<kiv_deferfn>(itm_release), nullptr, 0, nullptr);
    return nullptr;
}

Itm *of(void *p)
{
    return static_cast<Itm *>(p);
}

} // namespace

extern "C" KIV_EXPORT void *itm_getfromarg(void *patcher, kiv_symbol *name)
{
    if (!patcher || !g_class)
        return nullptr;
    // Null and the empty name share one key, and so one object.
    if (!name)
        name = gensym("");
    // Held over both the search and the making, so two threads asking for the same key can't each
    // make an object.
    std::lock_guard<std::mutex> lk(g_lock);
    auto key = std::make_pair(patcher, name);
    auto it = table().find(key);
    if (it != table().end())
        return it->second;
    void *x = object_new(gensym("nobox"), gensym("itm"), patcher, name);
    if (x)
        table()[key] = of(x);
    // The reference count is not raised here; the caller does that with itm_reference.
    return x;
}

extern "C" KIV_EXPORT void itm_reference(void *itm)
{
    if (!itm)
        return;
    std::lock_guard<std::mutex> lk(g_lock);
    of(itm)->refs++;
}

extern "C" KIV_EXPORT void itm_dereference(void *itm)
{
    if (!itm)
        return;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Itm *x = of(itm);
        if (--x->refs > 0)
            return;
        // The entry goes while the lock is held, so itm_getfromarg can't hand out an object about
        // to be freed.
        auto it = table().find(std::make_pair(x->patcher, x->name));
        if (it != table().end() && it->second == x)
            table().erase(it);
    }
    // Done after unlocking, so that anything the freeing calls can use these functions without
    // blocking on the lock.
    object_free(itm);
}

extern "C" KIV_EXPORT kiv_atom_long itm_getstate(void *itm)
{
    if (!itm)
        return 0;
    std::lock_guard<std::mutex> lk(g_lock);
    return of(itm)->running;
}

extern "C" KIV_EXPORT void itm_gettimesignature(void *itm, kiv_atom_long *num, kiv_atom_long *den)
{
    std::lock_guard<std::mutex> lk(g_lock);
    if (num)
        *num = itm ? of(itm)->num : 4;
    if (den)
        *den = itm ? of(itm)->den : 4;
}

extern "C" KIV_EXPORT void itm_settimesignature(void *itm, kiv_atom_long num, kiv_atom_long den)
{
    if (!itm)
        return;
    std::lock_guard<std::mutex> lk(g_lock);
    // Stored unchecked; itm_tickstobarbeatunits replaces unusable values when it reads them.
    of(itm)->num = num;
    of(itm)->den = den;
}

extern "C" KIV_EXPORT double itm_getticks(void *itm)
{
    if (!itm)
        return 0;
    std::lock_guard<std::mutex> lk(g_lock);
    return ticksNow(of(itm));
}

extern "C" KIV_EXPORT void itm_seek(void *itm, double ticks)
{
    if (!itm)
        return;
    std::lock_guard<std::mutex> lk(g_lock);
    of(itm)->baseTicks = std::isfinite(ticks) ? ticks : 0.0;
    // Moving the base time as well makes a running object go on from the new position.
    of(itm)->baseTime = now(of(itm));
}

extern "C" KIV_EXPORT double itm_gettempo(void *itm)
{
    if (!itm)
        return 0;
    std::lock_guard<std::mutex> lk(g_lock);
    return of(itm)->tempo;
}

extern "C" KIV_EXPORT void itm_settempo(void *itm, double tempo)
{
    if (!itm)
        return;
    std::lock_guard<std::mutex> lk(g_lock);
    // Time already run must be counted at the old tempo. After 1000 ms at 120 the position is 960;
    // without this step a change to 60 would throw it back to 480.
    rebase(of(itm));
    of(itm)->tempo = tempo;
}

extern "C" KIV_EXPORT void itm_tickstobarbeatunits(void *itm, double ticks, kiv_atom_long *bar, kiv_atom_long *beat,
                                                   double *units)
{
    kiv_atom_long num = 4, den = 4;
    itm_gettimesignature(itm, &num, &den);
    // A unit above 1920 would make the whole-number division below give 0 ticks per beat.
    if (den < 1 || den > 1920)
        den = 4;
    if (num < 1)
        num = 1;
    // A whole note has 1920 ticks. In 6/8 a beat is 240 and a bar 1440, so 1700 ticks is bar 2,
    // beat 2, 20 units.
    const double b = double(1920 / den);
    const double perBar = b * double(num);
    if (!std::isfinite(ticks) || ticks < 0)
        ticks = 0;
    const double bars = std::floor(ticks / perBar);
    const double inBar = ticks - bars * perBar;
    const double beats = std::floor(inBar / b);
    // The cap keeps the conversion to a 64-bit integer in range for huge positions.
    if (bar)
        *bar = kiv_atom_long(std::fmin(bars, 9.0e15)) + 1;
    // Rounding in the division can't push the beat past the bar's last one.
    if (beat)
        *beat = kiv_atom_long(std::fmin(beats, double(num - 1))) + 1;
    if (units)
        *units = inBar - beats * b;
}

extern "C" KIV_EXPORT void itm_resume(void *itm)
{
    if (!itm)
        return;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Itm *x = of(itm);
        if (x->running)
            return;
        // Restarting the clock here leaves the paused time out of the position.
        x->baseTime = now(x);
        x->running = 1;
    }
    // Sent after unlocking, so a client may call back into these functions; a call that changed
    // nothing sends no notice.
    object_notify(itm, gensym("start"), nullptr);
}

extern "C" KIV_EXPORT void itm_pause(void *itm)
{
    if (!itm)
        return;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        Itm *x = of(itm);
        if (!x->running)
            return;
        // Must come before running is cleared, or ticksNow would return the old base and lose the
        // time since the start.
        rebase(x);
        x->running = 0;
    }
    object_notify(itm, gensym("stop"), nullptr);
}

extern "C" KIV_EXPORT kiv_err itm_initclass(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("itm", kmeth(itm_new), kmeth(itm_free), sizeof(Itm), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(itm_notify), "notify", KIV_A_CANT, 0);
    class_register(gensym("nobox"), c);
    // Set last, since itm_getfromarg returns null until it is set and creates objects as soon as
    // it is.
    g_class = c;
    return 0;
}

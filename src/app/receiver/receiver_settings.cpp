// The receiver's settings: the scheduler's and the pump's throttles and
// intervals, the overdrive switch and its lock, the global flags other
// modules read, the general options, the platform queries, quitting, the
// suspension of load-time bangs, and the exported flag and handle calls.
//
// Setters store single values without a lock; the readers (the scheduler,
// the pump, the timer thread) take them at their next pass. Values outside a
// setter's range are ignored without a post.
#include "app/receiver/receiver_internal.h"
#include "app/receiver/receiver_private.h"
#include "app/prefs/prefs_internal.h"
#include "app/receiver/receiver_seams.h"
#include "app/startup/app_startup.h"
#include "collectives/xpcoll.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_loadbang.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systime.h>

#include "app/receiver/receiver_windows.h"
#include "graphics/input/mouse_hider.h"
#include "kernel/builtin.h"
#include "platform/posix_sysinfo.h"

#include <kiv/kiv_jmouse.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

using namespace kiv::app;

namespace {

// Reads and changes the program's settings by message. Setters check a value and pass it to the
// module that keeps it, or store it in a process-wide set of atomics; getters usually send the
// value to the object bound to a given name. Small templates produce the handlers that differ only
// in the function, flag or preference they touch, and the table ties each one to its selector.
// Overdrive locking carries a count and a saved state from call to call, so locks and unlocks must
// come in pairs. The exported calls let other modules read flags and manage handles.
kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// The flags of the receiver's setters that no other module keeps itself.
struct Flags {
    // Each flag is its own atomic, so a reader on another thread sees a whole value, but two flags
    // read together need not belong to the same moment.
    std::atomic<char> ipcdebug{0};
    std::atomic<char> kivinwmenu{0};
    std::atomic<char> dlgtofilepath{0};
    std::atomic<char> refresh{1};
    std::atomic<char> cursorshown{1};
    std::atomic<char> noloadbangdisable{0};
    // Width and height start at 400 and 600, and the getters report these until a setter changes
    // them.
    std::atomic<int16_t> patcherwidth{400};
    std::atomic<int16_t> patcherheight{600};
};

Flags &flags()
{
    // Made at the first call, so the exported getters work however early another module calls
    // them.
    static Flags f;
    return f;
}

// The overdrive lock: its count and the state saved at the first lock.
std::atomic<unsigned char> g_lockcount{0};
std::atomic<char> g_lockstate{0};

// Every change of overdrive in these handlers goes through this preference, with any nonzero
// argument reduced to 1. The unused first parameter is there for the instance.
void set_overdrive(void *, kiv_atom_long on)
{
    preferences_setlong(sym("overdrive"), on ? 1 : 0);
}

// ---- scheduler values ----

// The three throttles: values below 1 are ignored.
template <void (*Set)(kiv_int32)>
void *set_throttle(kiv_app *, kiv_atom_long n)
{
    // The upper limit is tested before the narrowing cast, so a larger number is ignored instead
    // of wrapping to some other value.
    if (n >= 1 && n <= INT32_MAX)
        Set(kiv_int32(n));
    return nullptr;
}

// A getter's reply: "float" for a double, else "int".
template <auto Get>
void *reply_with(kiv_app *, kiv_symbol *to)
{
    // Decided at compile time from the getter's return type, so a double keeps its fraction in the
    // reply.
    if constexpr (std::is_floating_point_v<decltype(Get())>)
        reply_float(to, Get());
    else
        reply_long(to, Get());
    return nullptr;
}

void *m_setslop(kiv_app *, double ms)
{
    // Values under 1 ms are ignored. A NaN fails the comparison and is dropped too.
    if (ms >= 1.0)
        sched_setslop(ms);
    return nullptr;
}

void *m_interval(kiv_app *, double ms)
{
    // Both ends belong to the range: 1 and 20 are taken, 0.5 and 21 leave the period as it was.
    if (ms >= 1.0 && ms <= 20.0)
        systimer_setperiod(ms);
    return nullptr;
}

void *m_refreshrate(kiv_app *, double rate)
{
    // The message gives a rate per second while the scheduler keeps milliseconds between
    // refreshes: 50 becomes 20 ms. Zero would divide by zero and is ignored, as are negative
    // rates.
    if (rate > 0)
        sched_setrefreshinterval(1000.0 / rate);
    return nullptr;
}

void *m_getrefreshrate(kiv_app *, kiv_symbol *to)
{
    double interval = sched_getrefreshinterval();
    // The reverse of the setter: 20 ms is reported as 50. An interval of 0 is reported as 0 to
    // avoid the division.
    reply_float(to, interval != 0 ? 1000.0 / interval : 0.0);
    return nullptr;
}

void *m_seteventinterval(kiv_app *x, kiv_atom_long ms)
{
    // Set through the attribute and not by writing the instance's field, so the message and the
    // attribute share one path. The getter reads it the same way.
    if (ms >= 1)
        object_attr_setlong(x, sym("eventinterval"), ms);
    return nullptr;
}

void *m_geteventinterval(kiv_app *x, kiv_symbol *to)
{
    reply_long(to, object_attr_getlong(x, sym("eventinterval")));
    return nullptr;
}

void *m_set(kiv_app *, double ms)
{
    systimer_settime(ms);
    return nullptr;
}

// ---- overdrive ----

void *m_preempt(kiv_app *x, kiv_atom_long on)
{
    set_overdrive(x, on);
    return nullptr;
}

void *m_checkpreempt(kiv_app *, kiv_symbol *to)
{
    // Reports the preference, which is also what set_overdrive writes.
    reply_long(to, preferences_getlong(sym("overdrive")));
    return nullptr;
}

// The live state the lock's rules look at: inside a lock it is the state the
// first lock found, since switching overdrive takes effect at once here.
bool live_for_lock()
{
    return g_lockcount.load() ? g_lockstate.load() != 0 : sched_getoverdrive() != 0;
}

void *m_lockoverdrive(kiv_app *x, kiv_atom_long s)
{
    // The state is saved at the outermost lock alone. Saving it again at an inner lock would
    // record what the first lock had set, and the last unlock would then restore the wrong state.
    if (g_lockcount.load() == 0)
        g_lockstate.store(char(sched_getoverdrive() ? 1 : 0));
    if (s == 0 && live_for_lock())
        s = g_lockcount.load() > 0 ? 1 : 0;
    // The count is one byte and stops at 255, since one more would wrap it to 0 and make the lock
    // look released.
    if (g_lockcount.load() < 255)
        g_lockcount.fetch_add(1);
    set_overdrive(x, s);
    return nullptr;
}

void *m_unlockoverdrive(kiv_app *x, kiv_atom_long s)
{
    if (g_lockcount.load() == 0)
        return nullptr; // not locked: nothing to undo
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last lock.
    // The saved state is then restored and the argument plays no part.
    if (g_lockcount.fetch_sub(1) == 1) {
        set_overdrive(x, g_lockstate.load());
        return nullptr;
    }
    // The count is still above 0 here, so live_for_lock answers from the saved state and not from
    // the scheduler.
    set_overdrive(x, live_for_lock() && s ? 0 : 1);
    return nullptr;
}

// ---- flags ----

void *m_debug(kiv_app *, kiv_atom_long on)
{
    registry_debug_set(on != 0);
    post(on ? "turning on debugging" : "turning off debugging");
    return nullptr;
}

// A switch another module keeps: set to (argument != 0).
template <auto F>
void *set_switch(kiv_app *, kiv_atom_long on)
{
    F(on != 0);
    return nullptr;
}

void *m_getmirrortoconsole(kiv_app *, kiv_symbol *to)
{
    reply_long(to, post_getecho() ? 1 : 0);
    return nullptr;
}

void *m_setdlgtofilepath(kiv_app *, kiv_atom_long on)
{
    // The value is kept twice: the flag answers the getter and the second call tells the save
    // dialog. Both must be set together or the getter would report something the dialog does not
    // do.
    flags().dlgtofilepath.store(on != 0);
    saveasdialog_setdocumentfolderpref(on != 0);
    return nullptr;
}

// A flag of the table: set to (argument != 0), and its getter.
template <std::atomic<char> Flags::*F>
void *set_flag(kiv_app *, kiv_atom_long on)
{
    (flags().*F).store(on != 0);
    return nullptr;
}

template <std::atomic<char> Flags::*F>
void *get_flag(kiv_app *, kiv_symbol *to)
{
    reply_long(to, (flags().*F).load());
    return nullptr;
}

// A flag kept as a preference of that name, and its getter.
template <const char *Name>
void *set_pref_flag(kiv_app *, kiv_atom_long on)
{
    // Stored under the preference's name, so other code asking for that preference sees the same
    // value.
    preferences_setlong(sym(Name), on != 0);
    return nullptr;
}

template <const char *Name>
void *get_pref_flag(kiv_app *, kiv_symbol *to)
{
    reply_long(to, preferences_getchar(sym(Name)));
    return nullptr;
}

// These names are arrays and not literals in the table, because a string literal cannot be a
// template argument.
constexpr char kAutoboxedit[] = "autoboxedit_patching";
constexpr char kSelecttextonclick[] = "selecttextonclick_patching";

void *m_kivinwmenu(kiv_app *, kiv_atom_long v)
{
    // Stored inverted: an argument of 0 stores 1. The kernel hook that asks whether the console is
    // in the window menu tests for 0, so "kivinwmenu 1" makes it answer yes, which is also the
    // answer at start.
    flags().kivinwmenu.store(v == 0);
    return nullptr;
}

template <std::atomic<int16_t> Flags::*F>
void *set_patchersize(kiv_app *, kiv_atom_long v)
{
    // The limit itself is excluded: 101 is taken, 100 is ignored and the old size stays.
    if (v > 100)
        (flags().*F).store(int16_t(v));
    return nullptr;
}

template <std::atomic<int16_t> Flags::*F>
void *get_patchersize(kiv_app *, kiv_symbol *to)
{
    reply_long(to, (flags().*F).load());
    return nullptr;
}

// ---- fixed queries ----

void *m_getenablepathcache(kiv_app *, kiv_symbol *to)
{
    reply_long(to, 1);
    return nullptr;
}

void *m_getimportfontscale(kiv_app *, kiv_symbol *to)
{
    reply_float(to, 1.0);
    return nullptr;
}

void *m_getruntime(kiv_app *, kiv_symbol *to)
{
    reply_long(to, 1);
    return nullptr;
}

void *m_getarch(kiv_app *, kiv_symbol *to)
{
    // The architecture's name is the selector of the reply, with no arguments. The receiving
    // object must therefore understand a message of that name.
    reply(to, sym(kivplatform::machine_arch().c_str()), 0, nullptr);
    return nullptr;
}

void *m_getsystem(kiv_app *, kiv_symbol *to)
{
    reply(to, sym(kivplatform::system_name()), 0, nullptr);
    return nullptr;
}

void *m_getversion(kiv_app *, kiv_symbol *to)
{
    // The cast keeps the low 16 bits of the version and reads them as a signed number.
    reply_long(to, int16_t(kivversion()));
    return nullptr;
}

// "system" name selector args: the rest goes to the receiver itself when the
// name is this system's, or "windows" as patchers written elsewhere send it.
void *m_system(kiv_app *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || av[0].type != KIV_A_SYM || av[1].type != KIV_A_SYM)
        return nullptr;
    kiv_symbol *name = av[0].w.s;
    // Two atoms are used up by the system name and the selector: "system windows setslop 2" sends
    // "setslop" with the atom 2 to the receiver.
    if (name == sym("windows") || name == sym(kivplatform::system_name()))
        typedmess(x, av[1].w.s, ac - 2, av + 2);
    return nullptr;
}

void *m_runtime(kiv_app *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Forwards the rest when the first atom is a nonzero long: "runtime 1 refreshrate 50" sends
    // "refreshrate 50" to the receiver, and "runtime 0 refreshrate 50" does nothing. This agrees
    // with the fixed 1 that m_getruntime replies.
    if (ac >= 2 && av[0].type == KIV_A_LONG && av[0].w.l != 0 && av[1].type == KIV_A_SYM)
        typedmess(x, av[1].w.s, ac - 2, av + 2);
    return nullptr;
}

// ---- general options ----

void *m_setoption(kiv_app *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1)
        return nullptr;
    kiv_symbol *name = atom_namesym(&av[0]);
    // An option sent without a value counts as 0. Names that match none of the branches are
    // ignored.
    const kiv_atom_long v = ac > 1 ? atom_getlong(&av[1]) : 0;
    if (name == sym("cantclosetoplevelpatchers")) {
        xpcoll_setcantclosetoplevelpatchers(v != 0);
    } else if (name == sym("usesearchpath")) {
        if (v) {
            kiv_linklist *list = nullptr;
            // The new list is built before the old search path is cleared, so a failed build
            // leaves the current path in place.
            if (path_build(&list, path_getapppath(), 1) == 0 && list) {
                path_clearsearchpath();
                for (kiv_atom_long i = 0, n = linklist_getsize(list); i < n; i++)
                    path_addpath(short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(list, i))), 0, 0);
            }
            if (list)
                freeobject(list);
        }
    } else if (name == sym("noloadbangdisable")) {
        flags().noloadbangdisable.store(char(v));
    } else if (name == sym("searchformissingfiles")) {
        locatefile_setsearchformissing(v != 0);
    } else if (name == sym("overdrive")) {
        set_overdrive(x, v);
    } else if (name == sym("kivwindowvisible")) {
        preferences_setlong(sym("kivatstartup"), kiv_int32(v != 0));
        console_open();
    }
    return nullptr;
}

// ---- pbs ----

void *m_setpbs(kiv_app *x, kiv_symbol *s)
{
    // Anything except "development" selects "production", so the field holds one of these two
    // symbols once it has been set.
    x->pbs = s == sym("development") ? sym("development") : sym("production");
    return nullptr;
}

void *m_getpbs(kiv_app *x)
{
    // The symbol is the return value itself and goes straight to the caller, with no reply to a
    // named object.
    return x->pbs;
}

void *m_getpattr_separator(kiv_app *)
{
    // The caller gets a pointer to a constant string, despite the cast, and must neither write to
    // it nor free it.
    return const_cast<char *>("::");
}

// ---- quitting and load-time bangs ----

void quit_worker(void *, kiv_symbol *, short, kiv_atom *)
{
    app_tryquit();
}

void *m_quit(kiv_app *x, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    // Queued so that this handler can return before quitting begins. "quitnow" makes the same call
    // directly, while the message that asked for it is still being handled.
    defer_low(x, quit_worker, s, 0, nullptr);
    return nullptr;
}

void *m_quitnow(kiv_app *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    app_tryquit();
    return nullptr;
}

void *m_clean(kiv_app *)
{
    app_markallclean();
    return nullptr;
}

void *m_refresh(kiv_app *)
{
    app_refreshwindows();
    return nullptr;
}

void *m_loadbangsuspend(kiv_app *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    loadbang_suspend();
    // The caller may pass no place for a result. When there is one it is set to 0, so it does not
    // keep its old contents.
    if (rv)
        atom_setlong(rv, 0);
    return nullptr;
}

void *m_loadbangresume(kiv_app *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    // The counterpart of m_loadbangsuspend, with the same answer of 0.
    loadbang_resume();
    if (rv)
        atom_setlong(rv, 0);
    return nullptr;
}

// ---- the mouse pointer ----

void *m_hidecursor(kiv_app *)
{
    // one state for the receiver and the typing: the hider's
    flags().cursorshown.store(0);
    kiv::graphics::MouseHider::getInstance()->hide();
    return nullptr;
}

void *m_showcursor(kiv_app *)
{
    flags().cursorshown.store(1);
    kiv::graphics::MouseHider::getInstance()->unhide();
    return nullptr;
}

void *m_movecursor(kiv_app *, kiv_atom_long x, kiv_atom_long y)
{
    // Clamped before narrowing: 3000000000 becomes 2147483647, where a plain cast could give a
    // negative position. The type is spelled out for std::clamp because the limits and the
    // argument have different types.
    jmouse_setposition_global(kiv_int32(std::clamp<kiv_atom_long>(x, INT32_MIN, INT32_MAX)),
                              kiv_int32(std::clamp<kiv_atom_long>(y, INT32_MIN, INT32_MAX)));
    return nullptr;
}

using F_ = Flags;

// Several selectors share one handler: "autoboxedit" and "autoboxedit_patching" write the same
// preference, and "pupdate" moves the pointer just as "movecursor" does. A change to such a
// handler affects both messages.
const Method kMethods[] = {
    {"setpollthrottle", kmeth(set_throttle<sched_setpollthrottle>), {L}, Doc::Shown},
    {"setqueuethrottle", kmeth(set_throttle<sched_setqueuethrottle>), {L}, Doc::Shown},
    {"setsysqelemthrottle", kmeth(set_throttle<sched_setsysqelemthrottle>), {L}, Doc::Shown},
    {"getpollthrottle", kmeth(reply_with<sched_getpollthrottle>), {S}, Doc::Shown},
    {"getqueuethrottle", kmeth(reply_with<sched_getqueuethrottle>), {S}, Doc::Shown},
    {"getsysqelemthrottle", kmeth(reply_with<sched_getsysqelemthrottle>), {S}, Doc::Shown},
    {"setslop", kmeth(m_setslop), {F}, Doc::Shown},
    {"getslop", kmeth(reply_with<sched_getslop>), {S}, Doc::Shown},
    {"interval", kmeth(m_interval), {F}, Doc::Shown},
    {"sendinterval", kmeth(reply_with<systimer_getperiod>), {S}, Doc::Shown},
    {"refreshrate", kmeth(m_refreshrate), {F}, Doc::Shown},
    {"getrefreshrate", kmeth(m_getrefreshrate), {S}, Doc::Shown},
    {"seteventinterval", kmeth(m_seteventinterval), {L}, Doc::Shown},
    {"geteventinterval", kmeth(m_geteventinterval), {S}, Doc::Shown},
    {"set", kmeth(m_set), {F}, Doc::Sticky},
    {"preempt", kmeth(m_preempt), {L}, Doc::Shown},
    {"checkpreempt", kmeth(m_checkpreempt), {S}, Doc::Shown},
    {"lockoverdrive", kmeth(m_lockoverdrive), {C}, Doc::Hidden},
    {"unlockoverdrive", kmeth(m_unlockoverdrive), {C}, Doc::Hidden},
    {"debug", kmeth(m_debug), {OL}, Doc::Shown},
    {"safemode", kmeth(set_switch<packages_setsafemode>), {L}, Doc::Sticky},
    {"debugipc", kmeth(set_flag<&F_::ipcdebug>), {L}, Doc::Sticky},
    {"usecontext", kmeth(set_switch<utils_usecontext>), {L}, Doc::Sticky},
    {"setmirrortoconsole", kmeth(set_switch<post_setecho>), {L}, Doc::Sticky},
    {"getmirrortoconsole", kmeth(m_getmirrortoconsole), {S}, Doc::Sticky},
    {"autoboxedit", kmeth(set_pref_flag<kAutoboxedit>), {L}, Doc::Sticky},
    {"autoboxedit_patching", kmeth(set_pref_flag<kAutoboxedit>), {L}, Doc::Sticky},
    {"getautoboxedit", kmeth(get_pref_flag<kAutoboxedit>), {S}, Doc::Sticky},
    {"getautoboxedit_patching", kmeth(get_pref_flag<kAutoboxedit>), {S}, Doc::Sticky},
    {"selecttextonclick_patching", kmeth(set_pref_flag<kSelecttextonclick>), {L}, Doc::Sticky},
    {"getselecttextonclick_patching", kmeth(get_pref_flag<kSelecttextonclick>), {S}, Doc::Sticky},
    {"setdlgtofilepath", kmeth(m_setdlgtofilepath), {L}, Doc::Sticky},
    {"getsetdlgtofilepath", kmeth(get_flag<&F_::dlgtofilepath>), {S}, Doc::Sticky},
    {"useslowbutcompletesearching", kmeth(set_switch<locatefile_setslowbutcomplete>), {L}, Doc::Sticky},
    {"dumpxpcolls", kmeth(set_switch<xpcoll_setdump>), {L}, Doc::Sticky},
    {"enablerefresh", kmeth(set_flag<&F_::refresh>), {L}, Doc::Shown},
    {"getenablerefresh", kmeth(get_flag<&F_::refresh>), {S}, Doc::Shown},
    {"kivinwmenu", kmeth(m_kivinwmenu), {L}, Doc::Shown},
    {"setdefaultpatcherwidth", kmeth(set_patchersize<&F_::patcherwidth>), {L}, Doc::Shown},
    {"setdefaultpatcherheight", kmeth(set_patchersize<&F_::patcherheight>), {L}, Doc::Shown},
    {"getdefaultpatcherwidth", kmeth(get_patchersize<&F_::patcherwidth>), {S}, Doc::Shown},
    {"getdefaultpatcherheight", kmeth(get_patchersize<&F_::patcherheight>), {S}, Doc::Shown},
    {"getenablepathcache", kmeth(m_getenablepathcache), {S}, Doc::Shown},
    {"getimportfontscale", kmeth(m_getimportfontscale), {S}, Doc::Sticky},
    {"getruntime", kmeth(m_getruntime), {S}, Doc::Shown},
    {"getarch", kmeth(m_getarch), {S}, Doc::Shown},
    {"getsystem", kmeth(m_getsystem), {S}, Doc::Shown},
    {"getversion", kmeth(m_getversion), {S}, Doc::Shown},
    {"system", kmeth(m_system), {G}, Doc::Shown},
    {"runtime", kmeth(m_runtime), {G}, Doc::Shown},
    {"setoption", kmeth(m_setoption), {G}, Doc::Sticky},
    {"setpbs", kmeth(m_setpbs), {S}, Doc::Sticky},
    {"getpbs", kmeth(m_getpbs), {C}, Doc::Sticky},
    {"getpattr_separator", kmeth(m_getpattr_separator), {C}, Doc::Sticky},
    {"quit", kmeth(m_quit), {G}, Doc::Shown},
    {"quitnow", kmeth(m_quitnow), {G}, Doc::Sticky},
    {"clean", kmeth(m_clean), {}, Doc::Shown},
    {"refresh", kmeth(m_refresh), {}, Doc::Shown},
    {"loadbangsuspend", kmeth(m_loadbangsuspend), {GB}, Doc::Sticky},
    {"loadbangresume", kmeth(m_loadbangresume), {GB}, Doc::Sticky},
    {"hidecursor", kmeth(m_hidecursor), {}, Doc::Shown},
    {"showcursor", kmeth(m_showcursor), {}, Doc::Shown},
    {"movecursor", kmeth(m_movecursor), {OL, OL}, Doc::Sticky},
    {"pupdate", kmeth(m_movecursor), {L, L}, Doc::Shown},
};

} // namespace

namespace kiv::app {

std::span<const Method> settings_methods()
{
    return kMethods;
}

} // namespace kiv::app

// ---- exported calls ----

extern "C" KIV_EXPORT char receiver_kivinwmenu_get(void)
{
    return flags().kivinwmenu.load();
}

// Reads the flag that both the "setoption" message and the exported setter below write.
extern "C" KIV_EXPORT char noloadbangdisable_get(void)
{
    return flags().noloadbangdisable.load();
}

extern "C" KIV_EXPORT void noloadbangdisable_set(char value)
{
    flags().noloadbangdisable.store(value);
}

// Returns a handle, a pointer to a record whose data pointer can change as the block grows.
// Callers should therefore go through the handle again after growhandle and not keep the inner
// pointer.
extern "C" KIV_EXPORT char **newhandle(kiv_int32 size)
{
    // a negative size would sign-extend into a huge request
    if (size < 0)
        return nullptr;
    return reinterpret_cast<char **>(sysmem_newhandle(size));
}

// Returns 0 on success and -1 for a null handle, a negative size or a failed resize.
extern "C" KIV_EXPORT short growhandle(char **h, kiv_int32 size)
{
    auto *rec = reinterpret_cast<kiv_handle>(h);
    if (!rec || size < 0)
        return -1;
    // the capacity doubles as needed; on failure the block is kept
    if (sysmem_resizehandle(rec, size) != 0)
        return -1;
    // A resize that reports success but leaves no data block still counts as a failure, so 0 means
    // there is memory to use.
    return rec->data ? 0 : -1;
}

extern "C" KIV_EXPORT void disposhandle(char **h)
{
    sysmem_freehandle(reinterpret_cast<kiv_handle>(h));
}

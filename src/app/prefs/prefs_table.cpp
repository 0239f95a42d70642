// The built-in preferences of the receiver's class: their rows, the option
// variables behind them, the accessors of those that switch a setting kept
// elsewhere (the scheduler, the mixer, the graphics), and their start values.
#include "app/prefs/prefs_internal.h"
#include "app/prefs/prefs_window.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "app/app_receiver.h"
#include "app/receiver/receiver_private.h"
#include "kernel/builtin.h"
#include "patcher/templates/templates.h"
#include "projects/project.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// Interns the text, so two calls with the same text give the same symbol and the code below can
// compare symbols by pointer.
kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

using Getter = kiv_err (*)(void *, void *, kiv_atom_long *, kiv_atom **);
using Setter = kiv_err (*)(void *, void *, kiv_atom_long, kiv_atom *);

// The three give helpers end the getters below. one_atom makes ready the caller's count and atom
// pointer; when it gives no atom the getter reports out of memory and writes no value.
kiv_err give_long(kiv_atom_long *ac, kiv_atom **av, kiv_atom_long v)
{
    kiv_atom *a = kiv::prefs::one_atom(ac, av);
    if (!a)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(a, v);
    return 0;
}

kiv_err give_float(kiv_atom_long *ac, kiv_atom **av, double v)
{
    kiv_atom *a = kiv::prefs::one_atom(ac, av);
    if (!a)
        return KIV_ERR_OUT_OF_MEM;
    atom_setfloat(a, v);
    return 0;
}

// A null symbol is answered as the empty symbol, so a getter may pass on a Held field that has not
// been given a value yet.
kiv_err give_sym(kiv_atom_long *ac, kiv_atom **av, kiv_symbol *v)
{
    kiv_atom *a = kiv::prefs::one_atom(ac, av);
    if (!a)
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(a, v ? v : sym(""));
    return 0;
}

// The first atom's symbol (a string gives its text), else the empty symbol.
kiv_symbol *first_sym(kiv_atom_long ac, kiv_atom *av)
{
    return kiv::app::atom_namesym(ac > 0 ? av : nullptr);
}

// Limits a 64-bit value to the 32-bit range before it is narrowed. A plain cast would keep only
// the low bits: 4294967297 would turn into 1, whereas here it becomes 2147483647.
kiv_atom_long clamp32(kiv_atom_long v)
{
    return std::clamp<kiv_atom_long>(v, INT32_MIN, INT32_MAX);
}

// ---- the option variables ----

enum Option : int {
    // The numbers are only indexes into g_options and are tied to their keys by the rows of kRows.
    // A new option goes in before kOptionCount, which sizes the array.
    kOverdrive,
    kAutofixwidth,
    kSegpatchcords,
    kAssistance,
    kLayoutbubbles,
    kAutoconnectmouse,
    kPatchingmechanics,
    kKivatstartup,
    kFilebrowseratstartup,
    kHelpinlocked,
    kAutoboxedit,
    kSelecttextonclick,
    kProbeenable,
    kEventprobing,
    kDisableschedstop,
    kStartuptour,
    kQuitonlastwindow,
    kAutocompletionspace,
    kImprintdefaults,
    kCheckforupdates,
    kRestorewindows,
    kUseexternaleditor,
    kShowpatcherstyle,
    kPrioritizepatchlines,
    kSavesingletons,
    kOptionCount
};

// One char per option, which is why each row with an option index has the type "char". add_row
// writes the start values and hands the addresses on to preferences_makeoptionattr.
char g_options[kOptionCount];

// Passed by add_row as the notify function of the "overdrive" row. It brings the scheduler in line
// with the option; any non-zero value counts as on.
void overdrive_changed(void *, kiv_atom_long v)
{
    sched_setoverdrive(v ? 1 : 0);
}

// The notify function of the "checkforupdates" row: a change of that option needs no further
// action here, but the row still passes a function instead of null.
void nothing_changed(void *, kiv_atom_long)
{
}

// ---- values kept here ----

struct Held {
    // Guards all the fields below. It is not recursive, so code that holds it must not call an
    // accessor that takes it again.
    std::mutex lock;
    // 0 means that no interval has been set; get_interval then asks the running timer.
    // set_interval never stores less than 1, so 0 cannot come from a setter.
    double interval = 0;
    double refresh = 33.333333;
    double slop = 25.0;
    // What the getters report until a setter runs. Nothing here sends these start values to the
    // scheduler.
    kiv_atom_long poll = 40, queue = 100, sysqelem = 1000;
    int windowanimation = 2; // above 1: not decided yet
    // Holds 2 until the first read or set decides it, and 0 or 1 from then on.
    kiv_symbol *crashrecovery = nullptr;
    bool crashnever = false;
    // The symbols here are null until preferences_addbuiltins fills them in, because interning is
    // left until the class is being set up.
    kiv_symbol *externaleditor = nullptr;
    kiv_symbol *glengine = nullptr;
    kiv_symbol *vstscan = nullptr;
    // The translated "scanning..." text, looked up the first time set_vstscan needs it and then
    // reused.
    kiv_symbol *scanning = nullptr;
};

// The one instance is built on the first call, which the language makes safe between threads, so
// it does not depend on the order in which static objects are set up.
Held &held()
{
    static Held h;
    return h;
}

// ---- the scheduler ----

kiv_err set_interval(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A call without a value changes nothing and still reports success. The other time and
    // throttle setters do the same.
    if (ac < 1 || !av)
        return 0;
    // The raised value is both kept and applied, so setting 0.25 reads back as 1. set_slop
    // differs: it keeps the number as given.
    double ms = std::max(1.0, atom_getfloat(av));
    { std::lock_guard<std::mutex> g(held().lock); held().interval = ms; }
    // The lock is already released here, so the timer code never runs while the settings are
    // locked.
    systimer_setperiod(ms);
    return 0;
}

kiv_err get_interval(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    double ms;
    { std::lock_guard<std::mutex> g(held().lock); ms = held().interval; }
    // Only an interval that was never set is taken from the timer. With no timer running either,
    // the answer is 0.
    if (ms == 0 && systimer_isrunning())
        ms = systimer_getperiod();
    return give_float(ac, av, ms);
}

// Keeps the value whatever it is, but passes only a positive one to the scheduler. Setting 0
// therefore reads back as 0 while this setter leaves the scheduler's refresh interval alone.
kiv_err set_refresh(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    double ms = atom_getfloat(av);
    { std::lock_guard<std::mutex> g(held().lock); held().refresh = ms; }
    if (ms > 0)
        sched_setrefreshinterval(ms);
    return 0;
}

kiv_err get_refresh(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::lock_guard<std::mutex> g(held().lock);
    return give_float(ac, av, held().refresh);
}

// -1 is a request to change nothing. Other values are kept as given, and the scheduler gets at
// least 1: setting 0.5 reads back as 0.5 but applies 1.
kiv_err set_slop(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || atom_getfloat(av) == -1.0)
        return 0;
    double ms = atom_getfloat(av);
    { std::lock_guard<std::mutex> g(held().lock); held().slop = ms; }
    sched_setslop(std::max(1.0, ms));
    return 0;
}

kiv_err get_slop(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::lock_guard<std::mutex> g(held().lock);
    return give_float(ac, av, held().slop);
}

// A throttle: -1 is ignored; any other value is kept as given, and the
// scheduler gets it raised to at least 1 so that nothing ever stops its queues.
template <kiv_atom_long Held::*Value, void (*Apply)(kiv_int32)>
kiv_err set_throttle(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || atom_getlong(av) == -1)
        return 0;
    // The test for -1 comes first, on the full value; the clamp then makes the cast to kiv_int32
    // below lossless.
    kiv_atom_long n = clamp32(atom_getlong(av));
    { std::lock_guard<std::mutex> g(held().lock); held().*Value = n; }
    // Setting 0 keeps 0 for the getter and applies 1; setting 40 keeps and applies 40.
    Apply(kiv_int32(std::max<kiv_atom_long>(1, n)));
    return 0;
}

// Reports the kept number, not the raised one the scheduler got. The member pointer picks the
// field, so the rows for poll, queue and sysqelem share this one body and must name the same field
// in getter and setter.
template <kiv_atom_long Held::*Value>
kiv_err get_throttle(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::lock_guard<std::mutex> g(held().lock);
    return give_long(ac, av, held().*Value);
}

// ---- the receiver's own attributes ----

template <const char *Name>
kiv_err set_receiver_attr(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // The setting lives in the receiver's own attribute of this name, with no copy in Held. Only
    // the first atom is passed on; without a receiver or a value the call does nothing and reports
    // success.
    if (x && ac > 0 && av)
        object_attr_setvalueof(x, sym(Name), 1, av);
    return 0;
}

// Float is settled at compile time and must agree with the row's type: the "float64" rows use true
// and the "long" rows false. Without a receiver the answer is 0.
template <const char *Name, bool Float>
kiv_err get_receiver_attr(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if constexpr (Float)
        return give_float(ac, av, x ? object_attr_getfloat(x, sym(Name)) : 0.0);
    else
        return give_long(ac, av, x ? object_attr_getlong(x, sym(Name)) : 0);
}

// Named arrays with static storage, because a string literal cannot be a template argument. They
// hold the receiver's attribute names, which differ from the preference keys: "setmixerlatency"
// reaches "mixerlatency".
constexpr char kEventinterval[] = "eventinterval";
constexpr char kMixergbitmode[] = "mixergbitmode";
constexpr char kMixerlatency[] = "mixerlatency";
constexpr char kMixerramptime[] = "mixerramptime";
constexpr char kMixerparallel[] = "mixerparallel";
constexpr char kScrollbarmode[] = "scrollbarmode";

// Used in place of set_receiver_attr because this value needs limits. It is clamped to 32 bits and
// raised to at least 1, so 0 or -5 sets 1. The raised value is what the getter later reads, since
// only the receiver keeps it.
kiv_err set_eventinterval(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (x && ac > 0 && av)
        object_attr_setlong(x, sym(kEventinterval), std::max<kiv_atom_long>(1, clamp32(atom_getlong(av))));
    return 0;
}

// ---- graphics and windows ----

kiv_err set_highdpi(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A call without a value counts as off here, unlike in the interval setters, where it is
    // ignored.
    int on = ac > 0 && av && atom_getlong(av) != 0;
    // Both sides are reduced to 0 or 1 before they are compared, so setting the state already in
    // force does not reach the graphics at all.
    if (on != (jgraphics_get_highdpi() != 0))
        jgraphics_set_highdpi(on);
    return 0;
}

// Asks the graphics each time, so a change made there by other code is reported too.
kiv_err get_highdpi(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return give_long(ac, av, jgraphics_get_highdpi());
}

// Stores 1 for any non-zero value and 0 for zero or a missing one, so a set made before the first
// read replaces the undecided 2.
kiv_err set_windowanimation(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    std::lock_guard<std::mutex> g(held().lock);
    held().windowanimation = ac > 0 && av && atom_getlong(av) != 0;
    return 0;
}

kiv_err get_windowanimation(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::lock_guard<std::mutex> g(held().lock);
    // The first read of an undecided value settles it as 0 for good: later reads find 0 and skip
    // this step. It writes to the shared field, so even this getter needs the lock for more than
    // reading.
    if (held().windowanimation > 1)
        held().windowanimation = 0; // current systems animate their windows
    return give_long(ac, av, held().windowanimation);
}

// ---- symbols ----

kiv_err set_proxy(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A call without a value stores the empty symbol, which clears the proxy. Without a receiver
    // there is nowhere to keep it and the call has no effect.
    if (x)
        object_attr_setsym(x, sym("kivurlproxy"), first_sym(ac, av));
    return 0;
}

// The proxy the receiver keeps for URL requests (no web view here keeps its own).
kiv_err get_proxy(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return give_sym(ac, av, x ? object_attr_getsym(x, sym("kivurlproxy")) : nullptr);
}

// The default folders of projects and of device projects, kept by the projects.
template <int Device>
kiv_err set_projectsfolder(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Device is 0 for the "defaultprojectsfolder" row and 1 for "defaultk4ldevicesfolder". An
    // empty argument list passes the empty text as the folder.
    project_setprojectsfolderpath(first_sym(ac, av)->name, Device);
    return 0;
}

// Asks the projects on each read, so Held has no copy that could go stale. The Device number must
// be the one used by the row's setter.
template <int Device>
kiv_err get_projectsfolder(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char path[KIV_PATH_MAX];
    project_getprojectsfolderpath(path, Device);
    return give_sym(ac, av, sym(path));
}

// The symbol is found before the lock is taken, and choice and flag are then stored together, so
// no reader of the lock sees one without the other.
kiv_err set_crashrecovery(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = first_sym(ac, av);
    std::lock_guard<std::mutex> g(held().lock);
    held().crashrecovery = s;
    // Symbols are compared by pointer, so only the exact spelling "Never" from the row's choices
    // sets the flag; "never" would leave it false.
    held().crashnever = s == sym("Never");
    return 0;
}

kiv_err get_crashrecovery(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::lock_guard<std::mutex> g(held().lock);
    return give_sym(ac, av, held().crashrecovery);
}

// The editor is kept as a symbol only; nothing is launched or checked here. A call without a value
// stores the empty symbol.
kiv_err set_externaleditor(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    std::lock_guard<std::mutex> g(held().lock);
    held().externaleditor = first_sym(ac, av);
    return 0;
}

kiv_err get_externaleditor(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::lock_guard<std::mutex> g(held().lock);
    return give_sym(ac, av, held().externaleditor);
}

kiv_err set_glengine(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // If the window class is already there, the user is told that a restart is needed. The new
    // value is still stored below, so the warning does not refuse the change.
    if (class_findbyname(sym("torrel"), sym("trq_window")))
        object_warn(nullptr, "Restart Kiv to change Open GL engine.");
    // Taken after the warning, so the class lookup and the message run without the lock.
    std::lock_guard<std::mutex> g(held().lock);
    held().glengine = first_sym(ac, av);
    return 0;
}

kiv_err get_glengine(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::lock_guard<std::mutex> g(held().lock);
    return give_sym(ac, av, held().glengine);
}

// The "Full Scan" button: "inscan" shows the scan under way; another value
// starts a full scan through the function bound to the scan symbol.
kiv_err set_vstscan(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = first_sym(ac, av);
    kiv_symbol *empty = sym("");
    // Chosen while the lock is held but called after it is released. Null means that this call
    // starts no scan.
    void (*start)(kiv_atom_long, kiv_atom *) = nullptr;
    {
        std::lock_guard<std::mutex> g(held().lock);
        Held &h = held();
        // Null, the state before preferences_addbuiltins, counts as empty.
        kiv_symbol *status = h.vstscan ? h.vstscan : empty;
        // Only an empty status is replaced by the scanning text; any other status stays. This
        // branch returns early and never starts a scan.
        if (s == sym("inscan")) {
            if (status == empty) {
                if (!h.scanning)
                    h.scanning = gensym_tr("scanning...");
                h.vstscan = h.scanning;
            }
            return 0;
        }
        // A scan starts only when a non-empty value meets an empty status, so a further value set
        // while a status is shown does not start a second one. The function sits in the symbol's
        // thing as a plain pointer and is cast back; when nothing is bound, the value is just
        // stored.
        if (s != empty && status == empty)
            if (kiv_object *fn = sym("##setplugpath_fullscan##")->thing)
                start = reinterpret_cast<void (*)(kiv_atom_long, kiv_atom *)>(fn);
        // Stored whether or not a scan starts. Setting the empty symbol thus resets the status,
        // after which the next non-empty value can start a scan again.
        h.vstscan = s;
    }
    // Runs outside the lock: the scan may set or read this same preference, which would block
    // forever on the non-recursive mutex.
    if (start) {
        // The scan function gets the single argument "full", whatever value was set.
        kiv_atom full;
        atom_setsym(&full, sym("full"));
        start(1, &full);
    }
    return 0;
}

kiv_err get_vstscan(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::lock_guard<std::mutex> g(held().lock);
    return give_sym(ac, av, held().vstscan);
}

// ---- the table ----

constexpr kiv_atom_long H = KIV_PREFS_INVISIBLE, N = KIV_PREFS_NOSAVE;
// A bit used only inside this table, so it must stay different from H and N. add_row removes it
// before passing the flags on.
constexpr int B = 4; // carries "basic" 1

// One preference. A row stores its value in one of three ways: an option index uses g_options and
// the shared option accessors; -1 with get and set uses those functions; -1 with both null leaves
// the value to the kernel.
struct Row {
    const char *key;
    const char *type;
    const char *label;
    // A category of several words carries its own inner quotes, as in "\"Files and Folders\""; the
    // label is written without them.
    const char *category;
    const char *style;
    // Split at spaces, so a choice of several words needs inner quotes: "Dynamically Always
    // \"System Default\"" is three choices.
    const char *enumvals; // parsed, or null
    int flags;
    // When this is 0 or more, get and set of the row are ignored.
    int option;           // index into g_options, or -1
    // Read only for rows with an option index. Rows in the kernel's storage get their start values
    // from preferences_setinitialvalues.
    char start;           // an option's start value
    Getter get;           // null: the kernel's storage
    Setter set;
    kiv_atom_long attrflags = 0;
};

// The rows are added in this order. A new row without option and accessors also needs an entry in
// kStart if it is to have a start value. "default_template" has no choices here because
// preferences_addbuiltins attaches a getter for them.
const Row kRows[] = {
    {"export_dpi", "long", "Export Image Resolution (DPI)", "Interface", "enum", "72 96 150 300", 0, -1, 0, nullptr, nullptr},
    {"overdrive", "char", "Overdrive", "Scheduler", "onoff", nullptr, 0, kOverdrive, 0, nullptr, nullptr},
    {"autofixwidth", "char", "Auto Fix Width", "Patching", "onoff", nullptr, H, kAutofixwidth, 1, nullptr, nullptr},
    {"segpatchcords", "char", "Segmented Patch Cords", "Patching", "onoff", nullptr, 0, kSegpatchcords, 0, nullptr, nullptr},
    {"assistance", "char", "Assistance Bubbles", "Patching", "onoff", nullptr, 0, kAssistance, 1, nullptr, nullptr},
    {"layoutbubbles", "char", "Layout Bubbles", "Patching", "onoff", nullptr, 0, kLayoutbubbles, 0, nullptr, nullptr},
    {"autoconnectusesmouseposition", "char", "Autoconnect Positions by Mouse", "Patching", "onoff", nullptr, 0, kAutoconnectmouse, 0, nullptr, nullptr},
    {"patchingmechanics", "char", "Enable Patching Mechanics", "Patching", "onoff", nullptr, 0, kPatchingmechanics, 1, nullptr, nullptr},
    {"kivatstartup", "char", "Kiv Console at Startup", "Windows", "onoff", nullptr, H, kKivatstartup, 1, nullptr, nullptr},
    {"filebrowseratstartup", "char", "File Browser at Startup", "Browser", "onoff", nullptr, H, kFilebrowseratstartup, 0, nullptr, nullptr},
    {"helpinlockedpatchers", "char", "Help In Locked Patchers", "Assistance", "onoff", nullptr, H, kHelpinlocked, 0, nullptr, nullptr},
    {"autoboxedit_patching", "char", "Typing Edits Selected Box", "Patching", "onoff", nullptr, 0, kAutoboxedit, 0, nullptr, nullptr},
    {"selecttextonclick_patching", "char", "Edit Box Text on Click", "Patching", "onoff", nullptr, 0, kSelecttextonclick, 0, nullptr, nullptr},
    {"probeenable", "char", "Probing", "Debugging", "onoff", nullptr, H, kProbeenable, 0, nullptr, nullptr},
    {"eventprobing", "char", "Event Probing", "Debugging", "onoff", nullptr, H, kEventprobing, 0, nullptr, nullptr},
    {"disableschedstop", "char", "Disable Scheduler Stopping", "Debugging", "onoff", nullptr, H, kDisableschedstop, 0, nullptr, nullptr},
    {"startuptour", "char", "Show Tour on Startup", "Interface", "onoff", nullptr, H, kStartuptour, 1, nullptr, nullptr},
    {"highdpirendering", "char", "High DPI Rendering", "Interface", "onoff", nullptr, 0, -1, 0, get_highdpi, set_highdpi},
    {"quitonlastwindowclosed", "char", "Exit on Last Window Closed", "Interface", "onoff", nullptr, 0, kQuitonlastwindow, 1, nullptr, nullptr},
    {"disablewindowanimation", "long", "Disable Window Animation", "Interface", "onoff", nullptr, 0, -1, 0, get_windowanimation, set_windowanimation},
    {"refreshrate", "float64", "Refresh Rate (ms)", "Scheduler", nullptr, nullptr, 0, -1, 0, get_refresh, set_refresh},
    {"autocompletionspace", "char", "Space Bar Accepts Autocompletion", "Interface", "onoff", nullptr, 0, kAutocompletionspace, 1, nullptr, nullptr},
    {"setinterval", "float64", "Scheduler Interval (ms)", "Scheduler", nullptr, nullptr, 0, -1, 0, get_interval, set_interval},
    {"seteventinterval", "long", "Event Interval (ms)", "Scheduler", nullptr, nullptr, 0, -1, 0, get_receiver_attr<kEventinterval, false>, set_eventinterval},
    {"setslop", "float64", "Scheduler Slop (ms)", "Scheduler", nullptr, nullptr, 0, -1, 0, get_slop, set_slop},
    {"setpollthrottle", "long", "Poll Throttle", "Scheduler", nullptr, nullptr, 0, -1, 0, get_throttle<&Held::poll>, set_throttle<&Held::poll, sched_setpollthrottle>},
    {"setqueuethrottle", "long", "Queue Throttle", "Scheduler", nullptr, nullptr, 0, -1, 0, get_throttle<&Held::queue>, set_throttle<&Held::queue, sched_setqueuethrottle>},
    {"setsysqelemthrottle", "long", "Redraw Queue Throttle", "Scheduler", nullptr, nullptr, 0, -1, 0, get_throttle<&Held::sysqelem>, set_throttle<&Held::sysqelem, sched_setsysqelemthrottle>},
    {"setmixergbitmode", "long", "Enable Mixer Crossfade (Adds Latency)", "Mixer", "enumindex", "Off On Auto", B, -1, 0, get_receiver_attr<kMixergbitmode, false>, set_receiver_attr<kMixergbitmode>},
    {"setmixerlatency", "float64", "Mixer Crossfade Latency", "Mixer", nullptr, nullptr, 0, -1, 0, get_receiver_attr<kMixerlatency, true>, set_receiver_attr<kMixerlatency>},
    {"setmixerramptime", "float64", "Mixer Crossfade Ramp Time", "Mixer", nullptr, nullptr, 0, -1, 0, get_receiver_attr<kMixerramptime, true>, set_receiver_attr<kMixerramptime>},
    {"setmixerparallel", "long", "Enable Mixer Parallel Processing", "Mixer", "onoff", nullptr, B, -1, 0, get_receiver_attr<kMixerparallel, false>, set_receiver_attr<kMixerparallel>},
    {"defaultprojectsfolder", "symbol", "Default Folder for Projects", "\"Files and Folders\"", "filefolder", nullptr, 0, -1, 0, get_projectsfolder<0>, set_projectsfolder<0>},
    {"defaultk4ldevicesfolder", "symbol", "Default Folder for Kiv for Vavo Device Projects", "\"Files and Folders\"", "filefolder", nullptr, 0, -1, 0, get_projectsfolder<1>, set_projectsfolder<1>},
    {"setscrollbarmode", "long", "Show Scroll Bars", "Interface", "enumindex", "Dynamically Always \"System Default\"", B, -1, 0, get_receiver_attr<kScrollbarmode, false>, set_receiver_attr<kScrollbarmode>},
    {"imprint_setdefaults", "char", "Import Patches Using Default Values", "\"Files and Folders\"", "onoff", nullptr, H, kImprintdefaults, 0, nullptr, nullptr},
    {"kivurlproxyname", "symbol", "URL Proxy", "\"Files and Folders\"", nullptr, nullptr, 0, -1, 0, get_proxy, set_proxy},
    {"checkforupdates", "char", "Check for updates automatically", "Interface", "onoff", nullptr, 0, kCheckforupdates, 1, nullptr, nullptr},
    {"restorewindows", "char", "Restore Windows on Launch", "Interface", "onoff", nullptr, 0, kRestorewindows, 1, nullptr, nullptr},
    {"crashrecovery", "symbol", "Recover Edits After Crash", "Interface", "enum", "Ask Always Never", 0, -1, 0, get_crashrecovery, set_crashrecovery},
    {"externaleditor", "symbol", "External Text Editor", "Interface", "application", nullptr, 0, -1, 0, get_externaleditor, set_externaleditor},
    {"useexternaleditor", "char", "Always use External Text Editor", "Interface", "onoff", nullptr, 0, kUseexternaleditor, 0, nullptr, nullptr},
    {"videoengine", "symbol", "Video Engine", "Torrel", "enum", "qt movrix", 0, -1, 0, nullptr, nullptr},
    {"glengine", "symbol", "OpenGL Engine", "Torrel", "enum", "gl2", 0, -1, 0, get_glengine, set_glengine},
    {"defaultglcontext", "symbol", "Default GL Context", "Torrel", nullptr, nullptr, 0, -1, 0, nullptr, nullptr},
    {"wiggletime", "long", "Patch Cord Wiggle Time (ms)", "Patching", nullptr, nullptr, 0, -1, 0, nullptr, nullptr},
    {"default_template", "symbol", "Default Patcher Template", "\"Files and Folders\"", "enum", nullptr, B, -1, 0, template_pref_get, template_pref_set},
    {"showpatcherstyle", "char", "Show Patcher Style", "Patching", "onoff", nullptr, H, kShowpatcherstyle, 0, nullptr, nullptr},
    {"prioritizepatchlines", "char", "Prioritize Patch Cords", "Patching", "onoff", nullptr, 0, kPrioritizepatchlines, 0, nullptr, nullptr},
    {"savesingletons", "char", "Add Patchers to Search Path on Save", "\"Files and Folders\"", "onoff", nullptr, 0, kSavesingletons, 1, nullptr, nullptr},
    {"wheelzoomfactor", "float32", "Mouse Wheel Zoom Sensitivity", "Patching", nullptr, nullptr, 0, -1, 0, nullptr, nullptr},
    {"vstscanmode", "long", "Audio Plug-In Scanning", "Audio", "enumindex", "\"Minimal/Fast\" \"Complete/Slow\"", 0, -1, 0, nullptr, nullptr},
    {"vstscan", "symbol", "Full Scan", "Audio", "scanbutton", nullptr, N, -1, 0, get_vstscan, set_vstscan, KIV_ATTR_SET_OPAQUE},
};

// Turns one row into an attribute of the class, registers it as a preference, then adds its
// choices and its "basic" mark.
void add_row(kiv_class *c, const Row &r)
{
    // This pointer decides the rest: when it is set, the two shared option accessors are used in
    // place of the row's own.
    char *var = r.option >= 0 ? &g_options[r.option] : nullptr;
    kiv_method get = var ? kmeth(preferences_option_get) : reinterpret_cast<kiv_method>(r.get);
    kiv_method set = var ? kmeth(preferences_option_set) : reinterpret_cast<kiv_method>(r.set);
    void *a = attribute_new(r.key, sym(r.type), r.attrflags, get, set);
    // Only this row is lost; the loop in preferences_addbuiltins goes on with the next one.
    if (!a)
        return;
    // Comes before the calls below, which find the attribute in the class by its key.
    class_addattr(c, a);
    // Stays null for all rows but two, "overdrive" and "checkforupdates".
    kiv_method notify = nullptr;
    if (r.option == kOverdrive)
        notify = kmeth(overdrive_changed);
    else if (r.option == kCheckforupdates)
        notify = kmeth(nothing_changed);
    // Written straight into the variable before the option is registered, so this assignment calls
    // no notify function.
    if (var)
        *var = r.start;
    // The mask keeps B out, since it has a meaning only in this table.
    preferences_makeoptionattr(c, r.key, r.label, r.category, r.style, var, notify, r.flags & (H | N));
    if (r.enumvals)
        class_attr_addattr_parse(c, r.key, "enumvals", sym("atom"), 0, r.enumvals);
    if (r.flags & B)
        class_attr_addattr_parse(c, r.key, "basic", sym("long"), 0, "1");
}

} // namespace

// Fills the held symbols, then adds the rows, the window methods and the template choices. It
// expects a class still being set up; null is ignored.
extern "C" KIV_EXPORT void preferences_addbuiltins(kiv_class *c)
{
    if (!c)
        return;
    {
        // The symbols are set before any row exists, so a getter never has to answer with a null
        // field. The block ends the lock before add_row calls into the kernel.
        std::lock_guard<std::mutex> g(held().lock);
        held().crashrecovery = sym("Ask");
        held().glengine = sym("gl2");
        held().externaleditor = sym("");
        held().vstscan = sym("");
    }
    for (const Row &r : kRows)
        add_row(c, r);
    // Handled outside the table because these are methods, not attributes.
    preferences_addwindowmethods(c);
    // the template names found, asked when the choices are read
    if (void *a = attribute_new("enumvals", sym("atom"), 0, reinterpret_cast<kiv_method>(template_pref_enumvals), nullptr))
        class_attr_addattr(c, "default_template", a);
}

// Gives start values by key, through preferences_setatoms, mainly to the rows whose value the
// kernel stores: add_row has no variable to write for them. Each key here is also a key of kRows.
extern "C" KIV_EXPORT void preferences_setinitialvalues(void)
{
    // The value is kept as text so that one struct fits integer, float and symbol starts alike.
    struct Start {
        const char *key;
        const char *type; // "l", "f" or "s"
        const char *value;
    };
    static const Start kStart[] = {
        {"export_dpi", "l", "96"},       {"wiggletime", "l", "350"}, {"wheelzoomfactor", "f", "75"},
        {"autocompletionspace", "l", "1"}, {"vstscanmode", "l", "0"}, {"videoengine", "s", "movrix"},
        {"glengine", "s", "gl2"},        {"defaultglcontext", "s", ""},
    };
    for (const Start &s : kStart) {
        kiv_atom a;
        // Only the first letter counts, and anything but "l" or "f" is taken as a symbol.
        // {"wheelzoomfactor", "f", "75"} becomes the float 75.0, and {"wiggletime", "l", "350"}
        // the integer 350.
        if (*s.type == 'l')
            atom_setlong(&a, std::strtoll(s.value, nullptr, 10));
        else if (*s.type == 'f')
            atom_setfloat(&a, std::strtod(s.value, nullptr));
        else
            atom_setsym(&a, sym(s.value));
        preferences_setatoms(sym(s.key), 1, &a);
    }
}

// What the kernel asks of the rooms above it, and its start-up, which runs
// their steps in its own list. A hook starts as the kernel's answer while the
// room that gives it has not started; that room fills it at start-up
// (kernel_init fills them all before the kernel's list runs, unless a hook
// says otherwise). Hooks are read without a lock: each is filled before any
// thread but the starting one can ask it.
#pragma once

#include <kiv/kiv_types.h>

struct kiv_class;
struct kiv_scheduler;

namespace kiv {

struct KernelHooks {
    // The parameter system: a box class with "getvalueof" and "setvalueof"
    // methods as it registers, and each new instance of such a class.
    void (*class_parameter_init)(kiv_class *c);
    void (*object_parameter_init)(void *x, kiv_atom_long a, kiv_atom_long b);
    // The object defaults: a class attribute with a default name, as its
    // class registers.
    void (*defaults_registerattr)(kiv_class *c, void *attr);
    // Posting: the objects subscribed to errors (selector "error" or
    // "postname"); the error display of the patcher that shows x, false when
    // there is none; the console text of a live dictionary as a new sysmem
    // block (caller frees), null for anything else.
    void (*error_relay)(void *x, kiv_symbol *selector, const char *text);
    bool (*error_display)(void *x, const char *text);
    char *(*dictionary_text)(void *d);
    // Event contexts: the file name of x's top-level patcher and its
    // project's name; false when x has no patcher (both left null). A project
    // object gives its own name.
    bool (*event_places)(void *x, kiv_symbol **file, kiv_symbol **project);
    // Outlets: the top-level patcher of a patcher; a patcher's
    // outlets-disabled byte, null when it is no patcher; the obtrusive error
    // it shows for an object (owner: the error's owner); and the overflow
    // listener it holds, freed with it.
    void *(*toppatcher)(void *patcher);
    unsigned char *(*outlets_disabled)(void *patcher);
    void (*add_obtrusive_error)(void *patcher, void *object, const char *text, void *owner);
    void (*attach_listener)(void *patcher, void *listener);
    void (*detach_listener)(void *patcher, void *listener);
    // Proxies, around each send of an owner whose class has the proxy flag:
    // the thread's current inlet number taken (0 stays) and given back.
    kiv_int32 (*proxy_getinlet_reset)(void *owner);
    void (*proxy_settlsinlet)(void *owner, kiv_int32 n);
    // Externals: the file name (without suffix) and path id of the external
    // being loaded, false while none is; the search for a class name's file
    // and its load when it is an external (0 loaded, -1 otherwise); the
    // suffix of external files, null while the file types are not known.
    bool (*external_loading)(kiv_symbol **filename, short *path);
    kiv_err (*external_loadbyname)(kiv_symbol *name);
    const char *(*external_suffix)();
    // The parameter record's class and the parameter classes after it, as
    // the kernel's list reaches its "param_object" step.
    kiv_err (*param_object_classinit)();
    // Projects: the project that owns the current call, null when none; a
    // file found by name through a project (the name buffer read and
    // rewritten, at most KIV_FILENAME_MAX - 1 bytes written; local as
    // "local_inout", may be null): 0 when found.
    void *(*context_project)();
    kiv_err (*project_locatefile)(void *project, char *name, short *path, kiv_uint32 *type,
                                  const kiv_uint32 *typelist, kiv_int32 numtypes, kiv_int32 *local, kiv_int32 flags);
    // The parameter hub of a patcher's hub holder, made when create is set
    // and it has none; null when there is none.
    void *(*param_hub_get)(void *patcher, bool create);
    // Whether the patcher's notice of a load stage would reach only
    // parameter listeners that do nothing with it (null: it may reach anyone).
    bool (*param_stage_unheard)(void *patcher, kiv_symbol *stage);
    // The application: the request that the next alert show no Cancel,
    // dropped; the quit request (non-zero when it went on).
    void (*alert_clear_nocancel)();
    int (*app_tryquit)();
    // The badge the application keeps for an object category, or null.
    kiv_symbol *(*category_badge)(kiv_symbol *category);
    // MIDI: sends "openports" to every MIDI driver once (learning MIDI
    // mappings asks for it).
    void (*midi_openports)();
    // The custom menu bar object: the interface definitions' dictionary
    // (null before any was read); the console's command in the window menu
    // (the application's "kivinwmenu"); editing a text beside a box, 0 with
    // a new sysmem block through result when confirmed.
    void *(*interface_definitions)();
    bool (*console_in_window_menu)();
    kiv_err (*edit_beside_box)(void *box, const char *text, char **result);
    // MIDI: sends a mapping's feedback message (count bytes, the status
    // without its channel) on the absolute channel to every output port
    // that carries it.
    void (*midi_feedback)(int count, const unsigned char *bytes, long channel);
    // File dialogs: the open (0), save (1) or folder (2) dialog titled by the
    // prompt, starting in the folder (a full name, may be empty) with the
    // proposed name, listing the files that match the patterns ("*.png;*.txt",
    // empty for all): 1 with the chosen full name in out (size bytes), 0 when
    // cancelled, -1 when no dialog can be shown (no display).
    int (*file_dialog)(int mode, const char *prompt, const char *folder, const char *name, const char *patterns,
                       char *out, int size);
    // Attributes made per object on first use: the attribute object x reads
    // for a class attribute marked so (attr_ondemand_mark), x's own copy once
    // it is owed one; attr itself otherwise.
    void *(*attr_ondemand)(void *x, void *attr);
    // The disabled state of attribute name of x that x's parameter record
    // decides without a table entry: true with *state set (0 for a name it
    // does not decide) when it answers for x, false when it has nothing to
    // say of x (the disabled-state query then goes on as without it).
    bool (*param_disabled)(void *x, kiv_symbol *name, kiv_atom_long *state);
};

extern KernelHooks kernel_hooks;

// ---- the scheduler's MIDI turn ----

// Installed by the MIDI room as its port system is made (sched_set_midi);
// until then a pass has no MIDI turn and nothing is queued.
struct SchedMidi {
    bool (*has_drivers)();
    // Takes one packet from the input queue and distributes it at its time;
    // false when none was queued.
    bool (*pass_one)(kiv_scheduler *s, double now);
    // Input left queued (by the poll throttle).
    bool (*pending)();
    // Queues a packet (a kiv_midipacket) as "sched_midipacket_scheduler" does.
    void (*enqueue)(void *packet);
    // "sched_disablequeue": the input queue takes no more packets.
    void (*disable_queue)();
};
void sched_set_midi(const SchedMidi *midi);

// ---- start-up ----

// Where a step of another room runs in the kernel's list.
enum class KernelPlace {
    Creator, // after the scheduler and "reg_object", before any box class registers
    Flow,    // inside the outlets' step ("outlet lock"), after its own classes
    Classes, // with the kernel's classes, after the extension store's ("obex_tester")
    Last,    // after every class of the kernel
};

// A step of another room: recorded under its name as the kernel's own are
// (a Flow step is part of the outlets' step: its name is not recorded).
struct KernelStep {
    const char *name;
    KernelPlace place;
    kiv_err (*run)();
};

// The kernel's tables and classes in their fixed order, the count steps run
// in their places (each place's in list order); once, later calls do nothing.
kiv_err kernel_start(const KernelStep *steps, int count);

} // namespace kiv

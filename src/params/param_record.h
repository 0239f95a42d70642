// The parameter record ("param_object"): its fields, the change context a
// value change runs in, and what the record's class and the owner side share.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_qelem.h>

#include "kernel/builtin.h"
#include "params/param_transforms.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct kiv_dictionary;

namespace kiv::params {

// The record's lock around the push of a value into its owner: recursive.
// Taken free it costs one compare-exchange and is given back by one store.
// A thread that finds it held yields, then sleeps in short steps, until it
// is given back: holds are short and seldom met by another thread.
class RecordLock {
public:
    void lock()
    {
        const kiv_uint32 me = self();
        if (owner_.load(std::memory_order_relaxed) == me) {
            depth_++;
            return;
        }
        kiv_uint32 none = 0;
        if (!owner_.compare_exchange_strong(none, me, std::memory_order_acquire, std::memory_order_relaxed))
            take_held(me);
        depth_ = 1;
    }
    bool try_lock()
    {
        const kiv_uint32 me = self();
        if (owner_.load(std::memory_order_relaxed) == me) {
            depth_++;
            return true;
        }
        kiv_uint32 none = 0;
        if (!owner_.compare_exchange_strong(none, me, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        depth_ = 1;
        return true;
    }
    void unlock()
    {
        if (--depth_ > 0)
            return;
        owner_.store(0, std::memory_order_release);
    }

private:
    // this thread's number, never 0 (out of line: one for the library and its users)
    KIV_EXPORT static kiv_uint32 self();
    // waits until the lock is free and takes it
    KIV_EXPORT void take_held(kiv_uint32 me);
    std::atomic<kiv_uint32> owner_{0};
    kiv_int32 depth_ = 0; // only its holder reads and writes it
};

} // namespace kiv::params

// A symbol interned once, at the first pass through its call site.
#define KIV_PSYM(text) ([]() -> kiv_symbol * { static kiv_symbol *const s_ = gensym(text); return s_; }())

// The fields are laid out by the passes over every record of a document, a
// cache line each where it can be: the header, owner, order and long name
// (the sort), and the state the registration's search reads of the records
// it meets; what the hub's gather and swap read, with what the registration
// and the free read both; the holder's and the owner's, which their going
// lets go of; what the registration reads beside; the settings read while
// the record is made or edited, and the rare states; and last what the
// record's free lets go of, ending on the line that the free of the block
// after it touches. (632 bytes: with its block's header a 640-byte slot; 8
// bytes more would take a 768-byte one.)
struct kiv_param_object {
    kiv_object ob;
    void *obex;
    void *owner;
    kiv_symbol *longname;
    kiv_int32 order;
    kiv_int32 bogus;
    // (64)
    kiv_int32 type;
    kiv_int32 index;
    kiv_int32 listposition;
    unsigned char invisible;
    unsigned char initialized;
    unsigned char linknames;
    unsigned char renaming;
    unsigned char changeflag;
    unsigned char enabled;
    unsigned char inabstraction;
    // outputclock is owed from the registration on, made on its first use
    // on the scheduler the hub gave then
    unsigned char clockowed;
    unsigned char initial_enable;
    kiv_symbol *hubname;
    // the key of the record in its hub's reverse table, made on first use
    mutable std::atomic<kiv_symbol *> revkey;
    kiv_clock *outputclock;
    kiv_atomarray *initial;
    std::atomic<kiv_qelem *> hostqelem; // made on its first use
    // (128)
    void *hubholder;
    void *hub;
    void *roster;          // the roster of hubholder that tells the record its notices
    void *plugcontext;
    void *valueattr;
    void *statesva;
    // 1 + the extension-store count at which no host-device context was
    // found (0: not asked, or one was found; past 2^31 stores it is asked
    // each time)
    kiv_int32 plugnone;
    kiv_int32 rosterslot;  // the record's place in its roster
    unsigned char hubknown;
    unsigned char plugknown;
    unsigned char valueattrknown;
    // The owner's inspector proxies, shown but not yet made its own: 1 while
    // owed, with the type, its setting and the host answer they were shown
    // for; whether the per-type enum states were set meanwhile; and whether
    // "annotation_name" is owed too.
    std::atomic<unsigned char> proxiesowed;
    // The owner's type and initial-value proxies, set while its "valueof"
    // attribute is made but not yet its own: bit 1 the type proxy (its
    // visibility, its count of type names and its disabled state, 2 for
    // untouched), bit 2 the initial-value proxy (its visibility), bit 4
    // the "valueof" attribute's own "parameter_initial" (its "inspector");
    // making is 1 while they may be owed.
    std::atomic<unsigned char> earlyowed;
    // 1 while the record is made: the disabled and enum states of its type
    // are then owed (typeowed 1) until its "valueof" attribute exists
    unsigned char typemaking, typeowed;
    // (192)
    void *clocksched;
    kiv_symbol *shortname;
    double mmin, mmax;
    double liveval;
    double exponent;
    kiv_int32 steps;
    std::atomic<kiv_int32> outputdepth;
    kiv_int32 unitstyle;
    kiv_int32 autoclients;
    // (256)
    double lmin, lmax;
    double modmin, modmax;
    kiv_atom_long owedinspector;
    kiv_symbol *units;
    kiv_symbol *info;
    kiv_symbol *annotation_name;
    double speedlim;
    double pendingvalue;
    double lastoutput;
    double automation_value;
    double automationrate, automationtime, automationleft;
    double modulation_value;
    double modulationrate, modulationtime, modulationleft;
    kiv_symbol *assignment_text_midi, *assignment_text_key, *assignment_text_macro;
    kiv_symbol *fileref_path, *fileref_displaypath, *fileref_displayname;
    std::mutex storedlock;      // storedvalue and savedvalue
    kiv::params::RecordLock lock; // the push of a value into the owner
    kiv_int32 modmode;
    kiv_int32 automation_state;
    kiv_int32 mapping_index;
    kiv_int32 learning_mode;
    // The disabled states of the type's settings as the last setting of each
    // left them (a bit each, known once set), on the owner's proxies and on
    // the "valueof" attribute statesva; the disabled-state query answers them
    // where no state is stored in a table
    uint16_t ownerknown, ownerstates, valueknown, valuestates;
    unsigned char type_enable;
    unsigned char linking; // the scripting name and the long name are being linked
    unsigned char earlymaking;
    unsigned char focus;
    unsigned char restored;
    unsigned char defer;
    unsigned char outputpending;
    unsigned char dirty;
    unsigned char initialused;
    unsigned char noblobcache;
    unsigned char owedtype;
    unsigned char owedtypeenable;
    unsigned char owedlive;
    unsigned char owedenums;
    unsigned char owedannotation;
    unsigned char owedtypeinvisible;
    unsigned char owedtypenames;
    unsigned char owedtypedisabled;
    unsigned char owedinitialvisible;
    // (the record's free from here on)
    kiv_int32 savedcount; // savedcount and savedvalue under storedlock
    kiv_int32 enumcount;
    kiv_int32 enumiconcount;
    kiv_atom *savedvalue;
    kiv_symbol *savedboxpath;
    // (576, the last line: freeing the block after it touches that block's
    // header, which ends this line) The owner hears the record's notices
    // through the record, its own client, while ownerclient is set (the
    // owner's serial and notify method beside it): set when the record is
    // made for an owner with a notify method, cleared when the owner stops
    // listening.
    void *ownerclient;
    uint64_t ownerclientserial;
    kiv_method ownerclientfn;
    kiv_qelem *deferqelem;
    kiv_atom *enumitems;
    kiv_atom *enumicons;
    kiv_atomarray *storedvalue; // swapped and copied under storedlock
};

namespace kiv::params {

// Visibility codes.
enum : int { kAutomated = 0, kStoredOnly = 1, kHidden = 2 };

// The record's range for the transforms (0 .. n - 1 for Enum).
inline Range range_of(const kiv_param_object *r)
{
    Range g;
    g.type = r->type;
    g.steps = r->steps;
    g.exponent = r->exponent;
    if (r->type == kEnum) {
        g.lo = 0;
        g.hi = std::max(r->enumcount - 1, 0);
    } else {
        g.lo = r->mmin;
        g.hi = r->mmax;
    }
    return g;
}

// A float atom, and an atom's number, without a call for a number.
inline void put_float(kiv_atom *a, double v)
{
    a->type = KIV_A_FLOAT;
    a->w.f = v;
}
inline double float_of(const kiv_atom *a)
{
    if (a && a->type == KIV_A_FLOAT)
        return a->w.f;
    if (a && a->type == KIV_A_LONG)
        return double(a->w.l);
    return atom_getfloat(a);
}

// The record of x (its obex "_parameter"), or null; with create, made
// when missing (posting when it cannot be).
KIV_EXPORT kiv_param_object *record_of(void *x, bool create = false);
// The disabled and enum states of r's type, when they were owed while r
// was made (param_object.cpp).
void type_states_settle(kiv_param_object *r);
// The disabled state the record of x (an owner, or its "valueof" attribute)
// keeps for attribute name, for the kernel's disabled-state query: false when
// x keeps none (param_object.cpp).
bool param_disabled_state(void *x, kiv_symbol *name, kiv_atom_long *state);

// Makes r a client of its owner's box (on) or detaches it again, when the
// owner is a box's object drawn by the box (not a UI class): r hears the
// box's notices while its long name follows the box's scripting name.
void listen_to_box(kiv_param_object *r, bool on);

// The record hears patcher p's notices (it is made hearing its own patcher,
// and hears its hub holder once registered) through p's roster: one client
// of p telling each record that joined, in the order they joined. A record
// hears one patcher at a time; holder_leave lets go of it.
void holder_join(kiv_param_object *r, void *p);
void holder_leave(kiv_param_object *r);
// The roster's class-init (from the hub's): makes "param_roster" and fills
// the kernel's hook that asks whether a load stage's notice reaches only
// listeners that ignore it.
kiv_err roster_classinit();

// Passes a notice that x sent itself on to owner's notify method fn, as
// the kernel tells a client: while owner is the live object of that serial
// and has not yet let go of what it is attached to.
void pass_to_owner(void *x, void *owner, uint64_t serial, kiv_method fn, kiv_symbol *name, kiv_symbol *msg,
                   void *data);

// ---- the change context of a value change (per thread) ----

constexpr kiv_uint32 kChangeKind = 9;
constexpr kiv_uint32 kChangeCode = 0x900;
constexpr kiv_uint32 kNotifyBit = 0x10000000;

// The change under way on this thread for record r.
struct ChangeState {
    bool active = false; // a change context is current on this thread
    int source = -1;     // its source when it concerns r, -1 otherwise
    bool notify = true;  // its notify bit (true when none is active)
};
// Inline: it runs several times in every value change.
inline ChangeState change_state(const kiv_param_object *r)
{
    ChangeState s;
    const kiv_eventcontext *c = kiv_eventcontext_current;
    if (!c || c->kind != kChangeKind)
        return s;
    s.active = true;
    s.notify = (c->variant & kNotifyBit) != 0;
    if (c->object == r)
        s.source = int((c->variant & ~kNotifyBit) - kChangeCode);
    else
        s.notify = true; // another record's change leaves this one's alone
    return s;
}

// Opens a change context of a source for r, and closes it when it goes. The
// context is this object's own record, current on this thread from its
// making to its end: a value change nests three, and the kernel's pool
// would claim, number and give back each with atomic steps. Its serial is
// 0 (it is none of the pool's); its object serial is r's, as the kernel's
// own contexts keep it.
class KIV_EXPORT ChangeContext {
public:
    ChangeContext(kiv_param_object *r, int source, bool notify);
    ~ChangeContext();
    ChangeContext(const ChangeContext &) = delete;
    ChangeContext &operator=(const ChangeContext &) = delete;

private:
    kiv_eventcontext c_;
};

// True while the mapping overlay's enable-for-mapping context (event
// context kind 16, code 4096) is current on this thread.
bool mapping_enable_active();
constexpr kiv_uint32 kMappingKind = 16;
constexpr kiv_uint32 kMappingCode = 4096;

// The "enumgetter" attribute-attribute of an owner's "##parameter_minmax##"
// (a pointer): the owner's enum items as a new atom list; 0 on success.
using EnumGetter = kiv_err (*)(void *owner, kiv_atom_long *ac, kiv_atom **av);

// ---- what the record and the owner share (the exported ones for tests) ----

// True when r's value is stored without being automated (the data types'
// answer out of line).
bool stored_only_data(const kiv_param_object *r);
inline bool stored_only(const kiv_param_object *r)
{
    if (r->invisible == kHidden)
        return false;
    if (is_numeric(r->type))
        return r->invisible == kStoredOnly;
    return stored_only_data(r);
}
// Replaces r's stored copy by a copy of the atoms (strings as symbols,
// dictionaries cloned), under the record's short lock.
void keep_stored(kiv_param_object *r, kiv_atom_long ac, const kiv_atom *av);
// A copy of r's stored atoms (caller frees with sysmem_freeptr): the count.
KIV_EXPORT kiv_atom_long copy_stored(kiv_param_object *r, kiv_atom **av);
// The same for the value kept when the owner went away.
void keep_saved(kiv_param_object *r, kiv_atom_long ac, const kiv_atom *av);
KIV_EXPORT kiv_atom_long copy_saved(kiv_param_object *r, kiv_atom **av);
// The host-device context of x (asked of its patcher), cached in r.
void *plug_context(kiv_param_object *r);
// The hub of r's owner, cached in r.
void *hub_of(kiv_param_object *r);

// Hands a linear value to the hub's value entry.
void hub_value(kiv_param_object *r, double linear);
// Sets the record's host update when its host is the outside sequencer's device.
void params_queue_host_update(kiv_param_object *r);
// The same with r's host-device context already asked for (plug_context).
void params_queue_host_update(kiv_param_object *r, void *dev);
// The host-device context of x, asked of its patcher (for a hub, of the
// patcher it serves); null when there is none.
KIV_EXPORT void *params_plug_context_of(void *x);
// object_parameter_is_in_Live for x, a record's owner.
bool owner_is_in_Live(void *x);
// The hub of x's hub holder, or null.
void *params_hub_lookup(void *x);
// The hub of hub holder p, made with its name tables when missing and
// create is set; null when it cannot be made.
KIV_EXPORT void *params_hub_ensure(void *p, bool create);


// ---- values, settings and text ----

// The first atom of x's "valueof" as a float (0, and *ok false, without one).
double valueof_number(void *x, bool *ok = nullptr);
// The same for x's record r, already looked up.
double valueof_number(void *x, kiv_param_object *r, bool *ok);

// The setting an information code names (the empty symbol for none), and
// the code of a setting (-1 for none).
KIV_EXPORT kiv_symbol *info_symbol(kiv_atom_long code);
KIV_EXPORT kiv_int32 info_code(kiv_symbol *s);
// Sets r's linear value and pushes its curve into the owner as source 2,
// unless a push or the owner's own setter is under way (held: the caller
// holds r's lock already).
void push(kiv_param_object *r, double linear, bool held = false);
// Tells r's hub that r's value changed (not while r outputs, nor for a
// change that is not reported onward).
void report(kiv_param_object *r);
// push and report, for a record with an owner that is registered.
void update(kiv_param_object *r, double linear);
// Whether the parameters window may edit r's attribute a.
KIV_EXPORT bool attribute_editable(kiv_param_object *r, kiv_symbol *a);

// r's value (linear) as text by its unit style, into *out a new 256-byte
// block (without out, the owner's method is asked and its text let go).
// Null record: "".
KIV_EXPORT void value_to_text(kiv_param_object *r, double linear, char **out);
// The value a text gives by r's unit style; start is the value before.
KIV_EXPORT double text_to_value(kiv_param_object *r, const char *text, double start);
// The effective unit style of r.
int effective_style(const kiv_param_object *r);

// ---- the class side ----

// x's range through its "##parameter_minmax##" for type t: floats (0),
// whole numbers (1), the enum items (2) as a new atom list. 0 or -1.
kiv_err range_read(void *x, int t, kiv_atom_long *ac, kiv_atom **av);
// Brings x's own range in line with a parameter_range set on its record;
// lo and hi, or the item atoms, are replaced by what x keeps.
void range_sync(void *x, int t, kiv_atom *lo, kiv_atom *hi, kiv_atom_long *ac, kiv_atom **av);

// Registers the record's class and the parameter classes after it.
kiv_err param_object_classinit();
// The record's class, null before its registration.
KIV_EXPORT kiv_class *param_object_class();
// False while no live record keeps the box path of an owner that went.
bool any_saved_boxpath();

} // namespace kiv::params

// The hub's value entry: every change of a numeric parameter passes here. 0.
extern "C" KIV_EXPORT kiv_err param_hub_setlinearvalue(kiv_param_object *r, double v);
// r's live value changed: the host, the blob and the hub's clients are told.
extern "C" KIV_EXPORT void param_hub_valuechanged(void *hub, kiv_param_object *r);
// r's File path changed: the host device is told.
extern "C" KIV_EXPORT void param_hub_filerefchanged(kiv_param_object *r);

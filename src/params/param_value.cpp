// Reading and setting a parameter's value inside change contexts, its
// settings by information code, what an owner's notify method learns from
// its record, the host's context menu items, attribute editability, and the
// push, report and update of a record's value.
#include <kiv/kiv_parameter.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "params/param_record.h"
#include "params/params.h"
#include "params/params_seams.h"

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

using namespace kiv::params;

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// ---- the information codes ----

constexpr const char *kInfoNames[40] = {
    "parameter_maxval", "parameter_type", "parameter_type_enable", "parameter_order", "parameter_longname",
    "parameter_shortname", "parameter_mmin", "parameter_mmax", "parameter_enum", "parameter_modmode",
    "parameter_modmin", "parameter_modmax", "parameter_initial_enable", "parameter_initial",
    "parameter_initial_editable", "parameter_unitstyle", "parameter_exponent", "parameter_steps",
    "parameter_speedlim", nullptr, "parameter_units", "parameter_info", "parameter_focus", "parameter_invisible",
    "parameter_automation_value", "parameter_automation_state", "parameter_modulation_value", "parameter_dirty",
    "parameter_assignment_text_midi", "parameter_assignment_text_key", "parameter_assignment_text_macro",
    "parameter_learning_mode", "parameter_fileref_path", "parameter_fileref_displaypath",
    "parameter_fileref_displayname", "devicestatechanged", "parameter_defer", "parameter_mapping_index",
    "parameter_noblobcache", "parameter_range"};

// Code 19 has no name. It keeps its place in byCode so that later codes stay aligned with their
// index, but it is left out of bySymbol, so no symbol ever maps back to 19.
struct InfoTables {
    std::array<kiv_symbol *, 40> byCode{};
    std::unordered_map<kiv_symbol *, kiv_int32> bySymbol;
    InfoTables()
    {
        for (kiv_int32 i = 0; i < 40; i++) {
            byCode[size_t(i)] = S(kInfoNames[i] ? kInfoNames[i] : "");
            if (kInfoNames[i])
                bySymbol[byCode[size_t(i)]] = i;
        }
    }
};

// Built on the first call and only read afterwards, so lookups need no lock. params_infocodes_init
// calls it only to have the tables built early.
const InfoTables &info_tables()
{
    static const InfoTables t;
    return t;
}

// An object without the "parameter_enable" attribute counts the same as one where it is 0; x may
// be null.
bool parameter_mode(void *x)
{
    return x && object_attr_get(x, KIV_PSYM("parameter_enable")) && object_attr_getlong(x, KIV_PSYM("parameter_enable")) != 0;
}

// The first atom of x's "valueof" as a float (0 without one).
double valueof_float(void *x)
{
    return valueof_number(x);
}

bool is_vavo(void *dev)
{
    return dev && (object_classname(dev) == KIV_PSYM("kfl_device") || object_classname(dev) == KIV_PSYM("liveowner"));
}

// A change from host device h is under way on this thread.
bool host_context_active(void *h)
{
    // Walks this thread's contexts from the innermost outward. ChangeContext codes its source as
    // kChangeCode + source, so this looks for source 4 with the device, not a record, as its
    // object. The notify bit is masked off so that silent and notifying contexts both match.
    for (kiv_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == kChangeKind && c->object == h && (c->variant & ~kNotifyBit) == kChangeCode + 4)
            return true;
    return false;
}

// Linear 0 .. 1 of v, not clamped; 0 for a range of no span.
double linear_fraction(const Range &g, double v)
{
    // Unlike normalise, this neither clamps nor undoes the exponent curve: in a range of 0 to 100,
    // 150 gives 1.5, and 25 gives 0.25 whatever the exponent.
    double span = span_of(g);
    return span == 0 ? 0.0 : (v - g.lo) / span;
}

// dev: r's host-device context when the caller asked for it already.
kiv_err value_set(void *x, kiv_param_object *r, kiv_atom_long op, double *normalised, double *value, char flag,
                  bool readback = true, void *const *dev = nullptr);

// r: x's record, already looked up.
kiv_err common_set(void *x, kiv_param_object *r, kiv_atom_long ac, kiv_atom *av, bool nonotify, char flag,
                   void *const *dev = nullptr)
{
    if (!r)
        return 0;
    // The flag is up only while the set runs, for code reached from it to read. value_set also
    // clears it at its end, but it can return before that point, so it is cleared here too.
    r->changeflag = flag != 0;
    kiv_err e;
    // A number takes only its first atom, and goes through value_set with op 4 (silent) or op 1
    // (notifying). Blobs, Files and a numeric set with no atoms go straight to the attribute.
    if (is_numeric(r->type) && ac >= 1 && av) {
        double n = 0, v = float_of(av);
        e = value_set(x, r, nonotify ? 4 : 1, &n, &v, flag, false, dev); // the value is not read back
    } else {
        e = object_attr_setvalueof(x, KIV_PSYM("valueof"), ac, av);
    }
    r->changeflag = 0;
    return e;
}

// Takes the value the owner already holds and sends it through the setters again, so that the
// record, the hub and the host learn of a change the owner made by itself. An owner without a
// record is left alone and 0 is returned.
kiv_err value_changed(void *x, char flag, bool nonotify)
{
    kiv_param_object *r = record_of(x);
    if (!r)
        return 0;
    // only a registered record is known to a host device
    void *dev = r->type == kFile || r->initialized ? plug_context(r) : nullptr;
    // A File inside one of these two device classes only announces its "valueof" as modified. It
    // returns before the setters and before a host update is queued.
    if (r->type == kFile && is_vavo(dev)) {
        r->changeflag = flag != 0;
        object_notify(r, KIV_PSYM("attr_modified"), object_attr_get(x, KIV_PSYM("valueof")));
        r->changeflag = 0;
        return 0;
    }
    if (is_numeric(r->type)) {
        bool ok = false;
        const double v = valueof_number(x, r, &ok); // a number's value is its first atom
        if (!ok)
            return 0;
        // A change that came from this device must not be queued back to it, hence the look
        // through the active contexts first.
        if (r->initialized && dev && !host_context_active(dev))
            params_queue_host_update(r, dev);
        // The silent path goes through the exported setter because that one opens a context
        // without the notify bit around the whole set.
        if (nonotify) {
            kiv_atom one;
            put_float(&one, v);
            object_parameter_value_setvalueof_nonotify(x, 1, &one, flag);
            return 0;
        }
        // the common setter's steps for one number
        r->changeflag = flag != 0;
        double normalised = 0, value = v;
        // A null dev pointer and a pointer to a null device mean different things to value_set:
        // the first makes it queue the host update without a known device, the second says the
        // device was looked for and not found, so nothing is queued. dev was only looked up for a
        // registered record, so only then is its address passed.
        if (r->initialized)
            value_set(x, r, 1, &normalised, &value, flag, false, &dev);
        else
            value_set(x, r, 1, &normalised, &value, flag, false);
        r->changeflag = 0;
        return 0;
    }
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    // A failed read is treated like an empty value: nothing is set, but av is still freed below if
    // the getter allocated it.
    if (object_attr_getvalueof(x, KIV_PSYM("valueof"), &n, &av) != 0 || n <= 0)
        n = 0;
    if (n > 0 && av) {
        if (r->initialized && dev && !host_context_active(dev))
            params_queue_host_update(r, dev);
        if (nonotify)
            object_parameter_value_setvalueof_nonotify(x, n, av, flag);
        else if (r->type == kFile || r->initialized)
            common_set(x, r, n, av, false, flag, &dev);
        else
            common_set(x, r, n, av, false, flag);
    }
    if (av)
        sysmem_freeptr(av);
    return 0;
}

// The name of an attribute object.
kiv_symbol *attr_name(void *attr)
{
    if (!attr)
        return nullptr;
    // The attribute's own "name" is preferred; the name field of the structure serves when that is
    // missing or empty.
    kiv_symbol *name = object_attr_getsym(attr, KIV_PSYM("name"));
    return name && name->name[0] ? name : static_cast<kiv_attr *>(attr)->name;
}

// Symbols are unique per string, so comparing pointers after interning each name is enough.
bool is_one_of(kiv_symbol *a, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (a == S(n))
            return true;
    return false;
}

// A Blob's or File's initial value or maximum is editable unless it holds an object.
bool holds_no_object(kiv_param_object *r, kiv_symbol *a)
{
    // Only the first atom's type is looked at. A value that is empty or can't be read holds no
    // object, so the answer is then true.
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    bool ok = true;
    if (object_attr_getvalueof(r, a, &n, &av) == 0 && n > 0 && av)
        ok = atom_gettype(av) != KIV_A_OBJ;
    if (av)
        sysmem_freeptr(av);
    return ok;
}

} // namespace

// ---- shared with the rest of the parameter system ----

kiv_symbol *kiv::params::info_symbol(kiv_atom_long code)
{
    // Out of range and unnamed codes both give the empty symbol, so getinfo and setinfo need one
    // test to refuse either.
    if (code < 0 || code >= 40)
        return KIV_PSYM("");
    return info_tables().byCode[size_t(code)];
}

kiv_int32 kiv::params::info_code(kiv_symbol *s)
{
    const auto &t = info_tables().bySymbol;
    auto it = t.find(s);
    return it == t.end() ? -1 : it->second;
}

// Gives each thread its own number for the lock's owner field. 0 is kept for "nobody holds it",
// which also lets me == 0 mean that this thread has not been numbered yet. Relaxed order is
// enough, since the counter only has to hand out different numbers and guards no other data.
kiv_uint32 kiv::params::RecordLock::self()
{
    static constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_uint32 me = 0;
    if (__builtin_expect(me == 0, 0)) {
        static std::atomic<kiv_uint32> count{0};
        // The loop passes over 0 when the 32-bit counter wraps: a fetched 4294967295 plus 1 is 0,
        // so it goes round again, fetches 0 and settles on 1.
        do
            me = count.fetch_add(1, std::memory_order_relaxed) + 1;
        while (me == 0);
    }
    return me;
}

// Waits until the owner field goes from 0 to me. It does not check whether me is the owner
// already, so the caller must rule that out, or the loop would wait for itself without end.
void kiv::params::RecordLock::take_held(kiv_uint32 me)
{
    for (int tries = 0;; tries++) {
        kiv_uint32 none = 0;
        // The plain load comes first so that waiting threads mostly read and do not fight over the
        // cache line with failed exchanges. The weak exchange may fail for no reason, which the
        // loop absorbs.
        if (owner_.load(std::memory_order_relaxed) == 0 &&
            owner_.compare_exchange_weak(none, me, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        // Yields for the first 100 tries in case the holder is about to finish, then sleeps 50
        // microseconds a time so that a long wait does not burn a core.
        if (tries < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Links itself in as the innermost context of this thread. The linked node lives inside this
// object, so contexts must end on the same thread and in reverse order of their making, as locals
// do. source must not be negative, since it is added into the variant; callers turn "no context"
// (-1) into 0 first.
kiv::params::ChangeContext::ChangeContext(kiv_param_object *r, int source, bool notify)
{
    // a context nested in one for the same record takes its object serial
    const kiv_eventcontext *outer = kiv_eventcontext_current;
    c_.kind = kChangeKind;
    c_.variant = kChangeCode + kiv_uint32(source) + (notify ? kNotifyBit : 0);
    c_.detail = 0;
    c_.object = r;
    c_.serial = 0;
    c_.inuse = 0;
    c_.object_serial = !r ? 0 : outer && outer->object == r ? outer->object_serial : objlive_serial(r);
    c_.previous = eventcontext_set(&c_);
}

kiv::params::ChangeContext::~ChangeContext()
{
    eventcontext_set(c_.previous);
}

// Stores v as the record's linear value and writes the curved value to the owner. The write runs
// in a context of source 2, which is what stops recursion: a set that the owner makes in response
// finds source 2 and is turned away, here and in value_set. held tells that the caller has the
// record's lock already.
void kiv::params::push(kiv_param_object *r, double v, bool held)
{
    if (!r || !is_numeric(r->type) || !r->owner)
        return;
    const ChangeState cs = change_state(r);
    if (cs.source == 2 || cs.source == 3)
        return;
    const Range g = range_of(r);
    // The record keeps the linear value, the owner gets the curved one. For a Float of 0 to 100
    // with exponent 2 and no steps, v = 50 leaves liveval at 50 and gives the owner 100 * 0.5^2 =
    // 25.
    r->liveval = liveval_of(g, v);
    if (!held)
        r->lock.lock();
    {
        ChangeContext c(r, 2, cs.notify);
        kiv_atom a;
        put_float(&a, curve(g, r->liveval));
        // the owner's "valueof" is the record's own until parameter mode goes off
        if (r->valueattrknown && r->valueattr)
            attr_setvalueof_found(r->owner, r->valueattr, 1, &a);
        else
            object_attr_setvalueof(r->owner, KIV_PSYM("valueof"), 1, &a);
    }
    if (!held)
        r->lock.unlock();
}

// Nothing is reported while the record's outputdepth is above 0 or when the surrounding change is
// a silent one.
void kiv::params::report(kiv_param_object *r)
{
    if (r && r->outputdepth.load() == 0 && change_state(r).notify)
        param_hub_valuechanged(hub_of(r), r);
}

void kiv::params::update(kiv_param_object *r, double v)
{
    if (!r || !r->owner || !r->initialized)
        return;
    // The value goes in before the report, so the hub finds the new one. push's own context has
    // ended by then, so report judges by the contexts around this call.
    push(r, v);
    report(r);
}

// The tests run from general to particular and the first that settles the matter returns, so their
// order counts: a bogus record refuses everything, and the type-specific lists at the end are
// reached only by data types.
bool kiv::params::attribute_editable(kiv_param_object *r, kiv_symbol *a)
{
    if (!r || !a || r->bogus != 0)
        return false;
    // Inside an abstraction only these three names get past this point, and they can still be
    // refused by the tests below.
    if (r->inabstraction && !is_one_of(a, {"parameter_longname", "parameter_shortname", "parameter_order"}))
        return false;
    if (a == KIV_PSYM("parameter_mapping_index"))
        return false;
    // The type is settled by type_enable alone, before the owner's own markings are looked at.
    if (a == KIV_PSYM("parameter_type"))
        return r->type_enable == 1 || r->type_enable == 2;
    // The owner can restrict a setting through attributes attached to its "valueof": invisible or
    // disabled refuses it, and so does an inspector flag that is present and 0. A missing
    // inspector flag refuses nothing.
    if (void *va = r->owner ? object_attr_get(r->owner, KIV_PSYM("valueof")) : nullptr)
        if (void *aa = object_attr_get(va, a)) {
            if (object_attr_getlong(aa, KIV_PSYM("invisible")) || object_attr_getlong(aa, KIV_PSYM("disabled")))
                return false;
            if (object_attr_get(aa, KIV_PSYM("inspector")) && !object_attr_getlong(aa, KIV_PSYM("inspector")))
                return false;
        }
    if (is_numeric(r->type))
        return true;
    if (is_one_of(a, {"parameter_initial", "parameter_maxval"}))
        return holds_no_object(r, a);
    if (r->type == kBlob)
        return is_one_of(a, {"parameter_shortname", "parameter_longname", "parameter_order", "parameter_linknames",
                             "parameter_invisible", "parameter_initial_enable", "parameter_path"});
    return is_one_of(a, {"parameter_longname", "parameter_order", "parameter_linknames", "parameter_initial_enable"});
}

void params_infocodes_init()
{
    info_tables();
}

// ---- exported ----

extern "C" KIV_EXPORT kiv_err object_parameter_value_get(void *x, kiv_atom_long what, kiv_atom_long how, double *out)
{
    if (!out)
        return 0;
    // No record, or what == 2, answers 0 without an error, so the caller can't tell it from a real
    // 0 by the return code.
    kiv_param_object *r = record_of(x);
    if (!r || what == 2) {
        *out = 0;
        return 0;
    }
    // what == 1 reads the record's automation value, anything else the owner's value. how then
    // picks the form: 0 the unclamped fraction of the range, 2 the curve applied to it, others the
    // number as it stands. With a range of 0 to 200 and exponent 2, 100 gives 0.5 for how 0 and 50
    // for how 2.
    double v = what == 1 ? r->automation_value : object_attr_get(x, KIV_PSYM("valueof")) ? valueof_float(x) : 0.0;
    const Range g = range_of(r);
    if (how == 0)
        v = linear_fraction(g, v);
    else if (how == 2)
        v = curve(g, v);
    *out = v;
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_parameter_value_set(void *x, kiv_atom_long op, double *normalised, double *value,
                                                         char flag)
{
    return value_set(x, record_of(x), op, normalised, value, flag);
}

namespace {
// r: x's record, already looked up; readback false: the caller takes
// neither answer of an applied value (the owner's value is not asked for
// again, nor the fraction worked out).
kiv_err value_set(void *x, kiv_param_object *r, kiv_atom_long op, double *normalised, double *value, char flag,
                  bool readback, void *const *dev)
{
    double n0 = 0, v0 = 0;
    // Null answer pointers are pointed at locals so that the branches below can write without
    // testing.
    if (!normalised)
        normalised = &n0;
    if (!value)
        value = &v0;
    // When the record is x's own and has its "valueof" attribute at hand, the slower lookup by
    // name is skipped.
    if (!r || !((r->owner == x && r->valueattrknown && r->valueattr) || object_attr_get(x, KIV_PSYM("valueof"))))
        return 0;
    const ChangeState cs = change_state(r);
    // Source 2 is push writing to the owner. Applying a value now would start the same change over
    // again.
    if (cs.source == 2)
        return -1;
    int source = cs.source;
    // A negative source means no change is under way, so this is the outermost one: the host
    // update is queued here once, and nested sets find a source and skip it.
    if (source < 0) {
        // (a device asked for already and found missing queues nothing)
        if (!dev)
            params_queue_host_update(r);
        else if (*dev)
            params_queue_host_update(r, *dev);
        source = 0;
    }
    // Ops 0 and 1 set from the fraction and from the value, 3 and 4 do the same silently, and 2
    // only reads. The context lasts until the return, so everything the hub and the owner do in
    // response sees it.
    ChangeContext c(r, source, op == 0 || op == 1 || op == 2);
    r->changeflag = flag != 0;
    kiv_err e = 0;
    const Range g = range_of(r);
    if (is_numeric(r->type)) {
        auto apply = [&](double v) {
            // The hub takes linear values, so the curve is undone first: in 0 to 100 with exponent
            // 2, a value of 25 goes in as 50. uncurve also clamps, so 130 enters as 100.
            param_hub_setlinearvalue(r, uncurve(g, v)); // the hub's value entry
            if (!readback)
                return;
            *value = valueof_number(x, r, nullptr);
            *normalised = linear_fraction(range_of(r), r->liveval);
        };
        if (op == 2) {
            *value = valueof_float(x);
            *normalised = normalise(g, *value);
        } else if (op == 0 || op == 3) {
            double v = denormalise(g, *normalised);
            // Under source 3 the number is only converted for the caller and not applied; -1 tells
            // the caller so.
            if (source == 3) {
                *value = v;
                e = -1;
            } else {
                apply(v);
            }
        } else if (op == 1 || op == 4) {
            double v = *value;
            if (source == 3) {
                *normalised = normalise(g, v);
                e = -1;
            } else {
                apply(v);
            }
        }
    } else if (op == 2) {
        *value = valueof_float(x);
        *normalised = 0;
    } else if (op == 0 || op == 3) {
        // A data type has no place on a 0 to 1 scale, so setting it by fraction is refused.
        e = -1;
    } else if (op == 1 || op == 4) {
        if (source != 3) {
            kiv_atom a;
            atom_setfloat(&a, *value);
            object_attr_setvalueof(x, KIV_PSYM("valueof"), 1, &a);
        }
        *normalised = 0;
    }
    r->changeflag = 0;
    return e;
}
} // namespace

extern "C" KIV_EXPORT kiv_err object_parameter_value_changed(void *x, char flag)
{
    return value_changed(x, flag, false);
}

extern "C" KIV_EXPORT kiv_err object_parameter_value_changed_nonotify(void *x, char flag)
{
    return value_changed(x, flag, true);
}

extern "C" KIV_EXPORT kiv_err object_parameter_value_getvalueof(void *x, kiv_atom_long *ac, kiv_atom **av)
{
    return object_attr_getvalueof(x, KIV_PSYM("valueof"), ac, av);
}

extern "C" KIV_EXPORT kiv_err object_parameter_value_setvalueof(void *x, kiv_atom_long ac, kiv_atom *av, char flag)
{
    return common_set(x, record_of(x), ac, av, false, flag);
}

extern "C" KIV_EXPORT kiv_err object_parameter_value_setvalueof_nonotify(void *x, kiv_atom_long ac, kiv_atom *av,
                                                                         char flag)
{
    kiv_param_object *r = record_of(x);
    if (!r)
        return 0;
    // Keeps the source of a change already under way. With none, source 0 is entered here, so
    // value_set no longer sees an outermost change and queues no host update; value_changed
    // therefore queues its own before it calls this.
    const int s = change_state(r).source;
    ChangeContext c(r, s < 0 ? 0 : s, false);
    return common_set(x, r, ac, av, true, flag);
}

extern "C" KIV_EXPORT kiv_err object_parameter_getinfo(void *x, kiv_atom_long code, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_param_object *r = record_of(x);
    // Code 35 is answered by the hub and not by an attribute of the record, so it works without a
    // record and outside parameter mode.
    if (code == 35) {
        void *hub = r ? hub_of(r) : params_hub_lookup(x);
        if (!hub || !ac || !av)
            return -1;
        // *av and *ac are read before they are written, so the caller must set them. Storage with
        // room for one atom is reused; otherwise a new block is made, which the caller must free.
        if (!*av || *ac < 1) {
            *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
            if (!*av)
                return -1;
        }
        *ac = 1;
        atom_setlong(*av, reinterpret_cast<kiv_atom_long>(object_method(hub, KIV_PSYM("getdevicestate"))));
        return 0;
    }
    kiv_symbol *s = info_symbol(code);
    if (!x || !ac || !av || !parameter_mode(x) || !r || s == KIV_PSYM(""))
        return -1;
    return object_attr_getvalueof(r, s, ac, av);
}

extern "C" KIV_EXPORT kiv_err object_parameter_setinfo(void *x, kiv_atom_long code, kiv_atom_long ac, kiv_atom *av)
{
    if (code == 35 || !x || ac <= 0 || !av || !parameter_mode(x))
        return -1;
    kiv_param_object *r = record_of(x);
    kiv_symbol *s = info_symbol(code);
    if (!r || s == KIV_PSYM(""))
        return -1;
    void *attr = object_attr_get(r, s);
    if (!attr)
        return -1;
    // A read-only setting is passed over with 0, whereas an unknown one gives -1.
    if (object_attr_getlong(attr, KIV_PSYM("readonly")))
        return 0;
    return object_attr_setvalueof(r, s, ac, av);
}

extern "C" KIV_EXPORT unsigned char object_parameter_notify(void *x, kiv_symbol *, kiv_symbol *msg, void *sender,
                                                            void *data, kiv_parameter_notify_data *info)
{
    // Without a caller's info the same steps run on this local, and the atoms they allocate must
    // then be freed here, as nobody else will see them.
    kiv_parameter_notify_data scratch;
    if (!info)
        info = &scratch;
    // Set before any test, so a message that is not handled still leaves the caller with type -1
    // and no atoms.
    info->type = -1;
    info->ac = 0;
    info->av = nullptr;
    if (!sender || object_isnogood(sender) || object_classname(sender) != KIV_PSYM("param_object"))
        return 0;
    if (msg == KIV_PSYM("attr_modified")) {
        kiv_symbol *name = attr_name(data);
        kiv_int32 code = name ? info_code(name) : -1;
        if (code < 0)
            return 0;
        info->type = code;
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        // On success the atoms pass to the caller through info, who then has to free them; an
        // empty or failed read frees them at once and leaves ac at 0.
        if (object_attr_getvalueof(sender, name, &n, &av) == 0 && n > 0 && av) {
            info->ac = kiv_int32(std::min<kiv_atom_long>(n, INT32_MAX));
            info->av = av;
        } else if (av) {
            sysmem_freeptr(av);
        }
        if (info == &scratch && info->av)
            sysmem_freeptr(info->av);
        // The owner may show a setting under the same name with a leading underscore, such as
        // "_parameter_steps" for "parameter_steps" (code 17). Touching it tells those who watch
        // the owner that the record changed.
        std::string proxy = std::string("_") + name->name;
        if (x && object_attr_get(x, S(proxy.c_str())))
            object_attr_touch(x, S(proxy.c_str()));
        return 1;
    }
    if (msg == KIV_PSYM("devicestatechanged")) {
        info->type = 35;
        auto *a = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (a) {
            // data carries the state itself as a pointer-sized number. If the atom can't be
            // allocated, the message still counts as handled, with ac at 0.
            atom_setlong(a, reinterpret_cast<kiv_atom_long>(data));
            if (info == &scratch) {
                sysmem_freeptr(a);
            } else {
                info->ac = 1;
                info->av = a;
            }
        }
        return 1;
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_parameter_current_to_initial(void *x)
{
    if (!x)
        return 0;
    if (!parameter_mode(x))
        return -1;
    kiv_param_object *r = record_of(x);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    // the "valueof" attribute's parameter_initial is the record's own
    if (r && object_attr_getvalueof(x, KIV_PSYM("valueof"), &n, &av) == 0 && n > 0 && av)
        object_attr_setvalueof(r, KIV_PSYM("parameter_initial"), n, av);
    if (av)
        sysmem_freeptr(av);
    if (object_attr_get(x, KIV_PSYM("_parameter_initial")))
        object_attr_touch(x, KIV_PSYM("_parameter_initial"));
    return 0;
}

extern "C" KIV_EXPORT unsigned char object_parameter_is_automated(void *x)
{
    kiv_param_object *r = parameter_mode(x) ? record_of(x) : nullptr;
    // Judged from the type, the index and the invisible setting; whether automation is moving the
    // value at the moment plays no part.
    return r && is_numeric(r->type) && r->index >= 0 && r->invisible == 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_parameter_get_order(void *x)
{
    kiv_param_object *r = parameter_mode(x) ? record_of(x) : nullptr;
    return r ? r->order : 0;
}

extern "C" KIV_EXPORT unsigned char object_parameter_is_initialized(void *x)
{
    kiv_param_object *r = parameter_mode(x) ? record_of(x) : nullptr;
    return r ? r->initialized : 0;
}

extern "C" KIV_EXPORT kiv_err object_parameter_wants_focus(void *x)
{
    kiv_param_object *r = parameter_mode(x) ? record_of(x) : nullptr;
    void *hub = r ? hub_of(r) : nullptr;
    if (!hub)
        return -1;
    object_method(hub, KIV_PSYM("wantsfocus"), r);
    return 0;
}

extern "C" KIV_EXPORT unsigned char object_parameter_is_parameter(void *x)
{
    return parameter_mode(x) && record_of(x);
}

extern "C" KIV_EXPORT kiv_err object_parameter_stringtovalue(void *x, double *value, const char *text)
{
    if (!x)
        return 0;
    if (!parameter_mode(x))
        return -1;
    if (value)
        *value = text_to_value(record_of(x), text ? text : "", *value);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_parameter_string_get(void *x, double value, char **text)
{
    if (!x)
        return 0;
    if (!parameter_mode(x))
        return -1;
    value_to_text(record_of(x), value, text);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_parameter_dictionary_process(void *x, kiv_dictionary *d)
{
    if (!x || !d)
        return -1;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    // Entries with the "_parameter_" prefix mirror the record's settings on the owner and are
    // dropped, so they are not applied as attributes of x.
    if (dictionary_getkeys(d, &n, &keys) == 0 && keys) {
        for (kiv_atom_long i = 0; i < n; i++)
            if (keys[i] && !std::strncmp(keys[i]->name, "_parameter_", 11))
                dictionary_deleteentry(d, keys[i]);
        dictionary_freekeys(d, n, keys);
    }
    kiv_atom_long en = 0;
    kiv_atom *ev = nullptr;
    // "parameter_enable" is taken out of the dictionary and set last, so that parameter mode is
    // switched only when the other attributes have their values. The atom is copied before the
    // entry is deleted, so nothing reads ev after that.
    const bool enable = dictionary_getatoms(d, KIV_PSYM("parameter_enable"), &en, &ev) == 0 && en > 0 && ev;
    kiv_atom e{};
    if (enable) {
        e = ev[0];
        dictionary_deleteentry(d, KIV_PSYM("parameter_enable"));
    }
    attr_dictionary_process(x, d);
    if (enable)
        object_attr_setvalueof(x, KIV_PSYM("parameter_enable"), 1, &e);
    // Must come last, because the sets above may mark attributes as changed, and loading is not an
    // edit.
    object_attr_cleardirty_all(x);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_parameter_contextmenu_items(void *box, kiv_int32 *count, kiv_symbol **names,
                                                                 kiv_symbol **shortcuts, char *ticks)
{
    if (count)
        *count = 0;
    kiv_param_object *r = box ? record_of(box) : nullptr;
    void *dev = r ? plug_context(r) : nullptr;
    // The count is already 0 here, so a caller that ignores the -1 still sees an empty menu.
    if (!count || !dev || !object_parameter_is_automated(box))
        return -1;
    // The device writes its count into a local, and the caller gets it only after it has been held
    // to 0 to 256.
    kiv_int32 got = 0;
    object_method(dev, KIV_PSYM("contextmenu_items"), reinterpret_cast<void *>(kiv_atom_long(r->index)), &got, names,
                  shortcuts, ticks);
    *count = std::clamp<kiv_int32>(got, 0, 256);
    return 0;
}

extern "C" KIV_EXPORT kiv_err object_parameter_contextmenu_action(void *box, kiv_int32 item)
{
    kiv_param_object *r = box ? record_of(box) : nullptr;
    void *dev = r ? plug_context(r) : nullptr;
    if (!dev)
        return -1;
    // Method arguments travel as pointers, so the index and the item are widened to pointer size
    // first.
    object_method(dev, KIV_PSYM("contextmenu_action"), reinterpret_cast<void *>(kiv_atom_long(r->index)),
                  reinterpret_cast<void *>(kiv_atom_long(item)));
    return 0;
}

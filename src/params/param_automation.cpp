// The hub's side of automation: the value entry of every numeric change, the
// records sent to a host's automation output, gestures, the automation and
// modulation setters with their ramps, the device state, the automation-state
// refresh after a swap and the File parameter methods a host calls.
#include "params/param_hub.h"
#include "params/param_map.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "params/param_symbols.h"
#include "params/params_seams.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

using kiv::params::psym;
namespace P = kiv::params;

namespace {

using H = kiv_param_hub;
using R = kiv_param_object;
using Set = kiv_param_hub_set;

constexpr kiv_uint32 kGestureIndex = 999999;
constexpr int kFileSource = 5; // 0x905: a path set by the host

std::atomic<long> g_reports{0};

// The record the host writes to its automation output: 32 bytes.
struct AutomationRecord {
    double time;
    kiv_uint32 index;
    float value;
    unsigned char zero[16];
};
static_assert(sizeof(AutomationRecord) == 32, "the host reads 32 bytes");

// A method of x by name, called only when x has it.
void *ask(void *x, kiv_symbol *s, void *a = nullptr)
{
    if (!x || !object_getmethod(x, s))
        return nullptr;
    return object_method(x, s, a);
}

bool host_device_class(void *dev)
{
    if (!dev || object_isnogood(dev))
        return false;
    kiv_symbol *c = object_classname(dev);
    return c == KIV_PSYM("kfl_device") || c == KIV_PSYM("liveowner");
}

// Slot i of the current index: the record, when it is still live.
R *slot_record(H *h, kiv_atom_long i)
{
    Set *c = h ? h->current.load() : nullptr;
    if (!c || !c->indexed || i < 0 || i >= c->indexedcount.load())
        return nullptr;
    R *r = c->indexed[i].load();
    return r && objlive_class(r) == P::param_object_class() ? r : nullptr;
}

// The host's ramp time: not finite or negative is a jump.
double ramp_time(double d)
{
    return std::isfinite(d) && d > 0 ? d : 0;
}

double ramp_rate(double delta, double d)
{
    if (delta == 0)
        return 0;
    return d != 0 ? delta / d : delta;
}

void tell_clients(R *r, kiv_symbol *msg, double t, kiv_atom_long i, double v, double d, kiv_atom_long w)
{
    if (r->autoclients <= 0)
        return;
    kiv_param_autoevent e{t, kiv_int32(i), float(v), d, w};
    object_method(r, msg, &e);
}

// ---- the qelem tasks (main thread) ----

void send_blob_changed(H *h)
{
    if (h->plugdevice && !object_isnogood(h->plugdevice))
        ask(h->plugdevice, psym(P::k_blob_changed));
}

// The flag is set from any thread: taken with one exchange, after the
// queued mark is cleared (a change made after that sets the qelem again).
void send_valuechanged(H *h)
{
    std::atomic_ref<unsigned char>(h->changequeued).store(0);
    const unsigned char v = std::atomic_ref<unsigned char>(h->valuechanged).exchange(0);
    object_notify(h, psym(P::k_param_valuechanged), reinterpret_cast<void *>(kiv_atom_long(v)));
}

// The answer's whole number, or 0.
kiv_int32 whole_of(const kiv_atom &a)
{
    return atom_gettype(&a) == KIV_A_LONG ? kiv_int32(atom_getlong(&a)) : 0;
}

// The automation-state refresh: each indexed record asks the device.
void refresh_states(H *h, kiv_symbol *, short, kiv_atom *)
{
    const uint64_t hs = object_serial(h);
    Set *c = h->current.load();
    R *first = c && c->indexed && c->indexedcount.load() > 0 ? c->indexed[0].load() : nullptr;
    void *dev = first && objlive_class(first) ? P::plug_context(first) : nullptr;
    if (!dev)
        return;
    for (kiv_int32 i = 0;; i++) {
        c = h->current.load();
        if (!c || !c->indexed || i >= c->indexedcount.load())
            return;
        R *r = c->indexed[i].load();
        if (!r || !objlive_class(r))
            continue;
        const uint64_t rs = object_serial(r);
        kiv_atom a, out;
        atom_setlong(&a, r->index);
        atom_setlong(&out, 0);
        atom_setsym(&out, gensym(""));
        object_method_typed(dev, psym(P::k_getparameterstate), 1, &a, &out);
        if (!object_islive(h, hs) || !object_islive(r, rs))
            return;
        r->automation_state = whole_of(out);
    }
}

// ---- files ----

R *file_record(H *h, const char *name)
{
    Set *c = h->current.load();
    if (!name || !c || !c->filetable)
        return nullptr;
    kiv_symbol *key = gensym(name);
    void *v = nullptr;
    if (hashtab_lookup(c->filetable, key, &v) != 0 || !v || !objlive_class(v))
        return nullptr;
    auto *r = static_cast<R *>(v);
    return r->longname == key && r->owner ? r : nullptr;
}

kiv_symbol *sym_of(const char *s)
{
    return gensym(s ? s : "");
}

void apply_path(H *h, R *r)
{
    kiv_atom a;
    atom_setsym(&a, r->fileref_path ? r->fileref_path : gensym(""));
    if (h->restoretable) {
        if (kiv_atomarray *arr = atomarray_new(1, &a))
            hashtab_store(h->restoretable, r->longname, arr);
        return;
    }
    P::ChangeContext cc(r, kFileSource, true);
    object_attr_setvalueof(r->owner, psym(P::k_valueof), 1, &a);
}

// ---- methods ----

void *m_setmodulationvalue(H *h, kiv_atom_long i, double value, double t, double d, kiv_atom_long w)
{
    R *r = slot_record(h, i);
    if (!r || h->restoretable || std::isnan(value))
        return nullptr;
    d = ramp_time(d);
    {
        std::lock_guard<P::RecordLock> g(r->lock);
        const double now = P::hub_now(h);
        r->modulationrate = ramp_rate(value - r->modulation_value, d);
        r->modulationleft = d;
        r->modulationtime = t;
        if (d == 0 && t <= now)
            P::param_output_step(r, t, false);
    }
    tell_clients(r, psym(P::k_param_modulate), t, i, value, d, w);
    P::param_hub_queue(h, r);
    return nullptr;
}

void *m_setsr(H *h, double sr)
{
    if (std::isfinite(sr) && sr > 0) {
        h->samplerate = sr;
        h->sampletime = 1000.0 / sr;
    }
    return nullptr;
}

void *gesture(H *h, float v)
{
    if (!h->pluginterface || !h->owner)
        return nullptr;
    void *dev = nullptr;
    object_method(h->owner, KIV_PSYM("getplugdevice"), &dev);
    if (!host_device_class(dev))
        return nullptr;
    return reinterpret_cast<void *>(kiv_atom_long(create_param_automation(h, kGestureIndex, v)));
}

void *m_begingesture(H *h)
{
    return gesture(h, 1.0f);
}

void *m_endgesture(H *h)
{
    return gesture(h, 0.0f);
}

void *m_paramautomationstate(H *h, kiv_atom_long i, kiv_atom_long mask, kiv_atom_long on)
{
    if (R *r = slot_record(h, i))
        r->automation_state = kiv_int32(on ? (r->automation_state | mask) : (r->automation_state & ~mask));
    return nullptr;
}

void *m_devicestate(H *h, kiv_atom_long mask, kiv_atom_long on)
{
    const kiv_uint32 m = kiv_uint32(mask);
    const kiv_uint32 now = on ? (h->devicestate | m) : (h->devicestate & ~m);
    if (now == h->devicestate)
        return nullptr;
    h->devicestate = now;
    for (R *r : P::param_hub_params(h, true))
        object_notify(r, psym(P::k_devicestatechanged), reinterpret_cast<void *>(kiv_atom_long(now)));
    return nullptr;
}

// The device's answer as a whole number: floats toward zero, symbols read
// as decimal numbers ("%s: bad number" when they are none).
kiv_int32 device_number(H *h, const kiv_atom &a)
{
    switch (atom_gettype(&a)) {
    case KIV_A_LONG: {
        const kiv_atom_long v = atom_getlong(&a);
        return kiv_int32(std::clamp<kiv_atom_long>(v, INT32_MIN, INT32_MAX));
    }
    case KIV_A_FLOAT: {
        const double f = atom_getfloat(&a);
        if (std::isnan(f))
            return 0;
        return kiv_int32(std::clamp(std::trunc(f), double(INT32_MIN), double(INT32_MAX)));
    }
    case KIV_A_SYM: {
        const char *s = atom_getsym(&a)->name;
        char *end = nullptr;
        errno = 0;
        const long long v = std::strtoll(s, &end, 10);
        if (end == s) {
            object_warn(h, "%s: bad number", s);
            return 0;
        }
        return kiv_int32(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    }
    default:
        return 0;
    }
}

void *m_getdevicestate(H *h)
{
    if (!h->plugdevice || object_isnogood(h->plugdevice))
        return reinterpret_cast<void *>(kiv_atom_long(kiv_int32(h->devicestate)));
    kiv_atom out;
    atom_setlong(&out, 0);
    object_method_typed(h->plugdevice, psym(P::k_getdevicestate), 0, nullptr, &out);
    const kiv_int32 v = device_number(h, out);
    h->devicestate = kiv_uint32(v);
    return reinterpret_cast<void *>(kiv_atom_long(v));
}

void *m_openfileref(H *h, const char *name, const char *display, const char *displaypath, const char *path)
{
    R *r = file_record(h, name);
    if (!r)
        return nullptr;
    r->fileref_path = sym_of(path);
    r->fileref_displayname = sym_of(display);
    r->fileref_displaypath = sym_of(displaypath);
    apply_path(h, r);
    return nullptr;
}

void *m_clearfileref(H *h, const char *name)
{
    R *r = file_record(h, name);
    if (!r)
        return nullptr;
    r->fileref_path = r->fileref_displayname = r->fileref_displaypath = gensym("");
    apply_path(h, r);
    return nullptr;
}

void *m_filerefprogress(H *h, const char *name, kiv_atom_long progress)
{
    if (R *r = file_record(h, name))
        object_attr_setlong(r->owner, KIV_PSYM("filerefprogress"), progress);
    return nullptr;
}

void *m_filerefdecodemode(H *h, const char *name, kiv_atom_long *mode)
{
    R *r = file_record(h, name);
    if (r && mode)
        *mode = object_attr_getlong(r->owner, KIV_PSYM("decodemode"));
    return nullptr;
}

} // namespace

// ---- entries ----

double kiv::params::hub_now(kiv_param_hub *h)
{
    double t = 0;
    auto *s = static_cast<kiv_scheduler *>(h ? h->scheduler : nullptr);
    scheduler_gettime(s ? s : scheduler_get(), &t);
    return t;
}

void *kiv::params::hub_setautomationvalue(kiv_param_hub *h, kiv_atom_long i, double value, double t, double d,
                                          kiv_atom_long w)
{
    R *r = slot_record(h, i);
    if (!r || std::isnan(value))
        return nullptr;
    const double q = clamp_and_quantise(range_of(r), value);
    if (h->restoretable) {
        kiv_atom a;
        atom_setfloat(&a, q);
        if (kiv_atomarray *arr = atomarray_new(1, &a))
            hashtab_store(h->restoretable, r->longname, arr);
        return nullptr;
    }
    d = ramp_time(d);
    {
        std::lock_guard<P::RecordLock> g(r->lock);
        const double now = hub_now(h);
        r->automationrate = ramp_rate(q - r->automation_value, d);
        r->automationleft = d;
        r->automationtime = t;
        // a stamp not later than now is output at once; a later one waits
        // for the tick
        if (d == 0 && t <= now)
            param_output_step(r, t, false);
    }
    tell_clients(r, psym(k_param_automate), t, i, q, d, w);
    param_hub_queue(h, r);
    return nullptr;
}

void kiv::params::automation_init(kiv_param_hub *h)
{
    // taken once here, on the main thread: the lookup may store "#S"
    h->scheduler = h->owner ? scheduler_fromobject(h->owner) : nullptr;
    h->blobqelem = qelem_new(h, reinterpret_cast<kiv_qelemfn>(send_blob_changed));
    h->changeqelem = qelem_new(h, reinterpret_cast<kiv_qelemfn>(send_valuechanged));
}

void kiv::params::queue_state_refresh(kiv_param_hub *h)
{
    if (h && h->plugdevice)
        defer_low(h, reinterpret_cast<kiv_deferfn>(refresh_states), nullptr, 0, nullptr);
}

void kiv::params::param_hub_automation_methods(kiv_class *c)
{
    struct Method {
        const char *name;
        kiv_method fn;
    } own[] = {
        {"setautomationvalue", kmeth(hub_setautomationvalue)},
        {"setmodulationvalue", kmeth(m_setmodulationvalue)},
        {"setsr", kmeth(m_setsr)},
        {"begingesture", kmeth(m_begingesture)},
        {"endgesture", kmeth(m_endgesture)},
        {"paramautomationstate", kmeth(m_paramautomationstate)},
        {"devicestate", kmeth(m_devicestate)},
        {"getdevicestate", kmeth(m_getdevicestate)},
        {"openfileref", kmeth(m_openfileref)},
        {"clearfileref", kmeth(m_clearfileref)},
        {"filerefprogress", kmeth(m_filerefprogress)},
        {"filerefdecodemode", kmeth(m_filerefdecodemode)},
    };
    for (const Method &m : own)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}

long params_hub_reports_seen()
{
    return g_reports.load();
}

extern "C" KIV_EXPORT kiv_err create_param_automation(void *hub, kiv_uint32 index, float value)
{
    auto *h = static_cast<H *>(hub);
    void *pi = h ? h->pluginterface : nullptr;
    void *out = pi ? ask(pi, KIV_PSYM("automationoutput")) : nullptr;
    if (!out)
        return -1;
    AutomationRecord rec{};
    if (void *buffer = ask(pi, KIV_PSYM("audiobuffer")))
        ask(buffer, KIV_PSYM("server_getschedtime"), &rec.time);
    rec.index = index;
    rec.value = value;
    if (!object_getmethod(out, KIV_PSYM("write")) ||
        kiv_int32(reinterpret_cast<intptr_t>(object_method(out, KIV_PSYM("write"), reinterpret_cast<void *>(1),
                                                           reinterpret_cast<void *>(1), &rec))) == 0) {
        cpost("create_param_automation: parambuffer is full!\n");
        return -1;
    }
    return 0;
}

namespace {

// param_hub_valuechanged for h, known to be the hub of ours that r has.
void valuechanged_in(H *h, R *r)
{
    Set *c = h->current.load();
    if (r->outputdepth.load() == 0 && r->index >= 0 && c && r->index < c->indexedcount.load() && !h->applytable &&
        h->pluginterface)
        create_param_automation(h, kiv_uint32(r->index), float(r->automation_value));
    if (r->changeflag && P::stored_only(r)) // (what the check asks first)
        P::param_hub_blobcheck(h, r);
    object_notify(h, psym(P::k_parameter_valuemodified), r->longname);
    // a flag already set stays set until the task takes it
    std::atomic_ref<unsigned char> changed(h->valuechanged);
    if (r->invisible != P::kHidden && !changed.load())
        changed.store(1);
    // while the qelem waits, its task has yet to take the flag (the marks
    // and the flag are in one total order): it needs no second set
    if (h->changeqelem && !std::atomic_ref<unsigned char>(h->changequeued).load()) {
        std::atomic_ref<unsigned char>(h->changequeued).store(1);
        qelem_set(h->changeqelem);
    }
    // (a change without any MIDI mapping has no feedback to send)
    if (P::parameter_map_midicount() != 0)
        P::parameter_map_sendfeedback(h->owner, r->longname);
}

} // namespace

extern "C" KIV_EXPORT void param_hub_valuechanged(void *hub, kiv_param_object *r)
{
    g_reports++;
    auto *h = static_cast<H *>(hub);
    if (!h || !r || !P::is_hub(h))
        return;
    valuechanged_in(h, r);
}

void kiv::params::param_hub_blobcheck(kiv_param_hub *h, kiv_param_object *r)
{
    if (!h || !r || !stored_only(r) || hub_isrestoring(h) || !r->changeflag || !h->plugdevice || h->settingblob)
        return;
    if (h->blobqelem)
        qelem_set(h->blobqelem);
}

extern "C" KIV_EXPORT kiv_err param_hub_setlinearvalue(kiv_param_object *r, double v)
{
    if (!r || std::isnan(v))
        return 0;
    auto *h = static_cast<H *>(P::hub_of(r));
    if (!h) {
        // a record outside any hub holder keeps its value and pushes it
        if (!r->owner) {
            r->liveval = P::liveval_of(P::range_of(r), v);
            return 0;
        }
        P::push(r, v);
        P::report(r);
        return 0;
    }
    if (P::hub_isrestoring(h) && !r->restored && r->invisible != P::kHidden)
        return 0; // the restore sets it
    const double q = P::clamp_and_quantise(P::range_of(r), v);
    // the owner's echo of the output clears the change flag; the report
    // below is of this change
    const unsigned char changed = r->changeflag;
    {
        std::lock_guard<P::RecordLock> g(r->lock);
        const double now = P::hub_now(h);
        const kiv_int32 i = r->index;
        if (i >= 0 && h->pluginterface && slot_record(h, i) == r) {
            P::hub_setautomationvalue(h, i, q, now, 0, 0);
            P::param_output_step(r, now, false);
        } else {
            // no host ticks this record: it is output at once
            r->automation_value = q;
            r->automationrate = 0;
            r->automationleft = 0;
            P::param_output(r, now, true); // under r's lock
            if (i >= 0)
                tell_clients(r, psym(P::k_param_automate), now, i, q, 0, 0);
        }
    }
    r->changeflag = changed;
    // report(r): to the hub this change went through, while r keeps it
    if (r->outputdepth.load() == 0 && P::change_state(r).notify) {
        if (P::hub_of(r) == h) {
            g_reports++;
            valuechanged_in(h, r);
        } else {
            param_hub_valuechanged(P::hub_of(r), r);
        }
    }
    return 0;
}

extern "C" KIV_EXPORT void param_hub_filerefchanged(kiv_param_object *r)
{
    auto *h = r ? static_cast<H *>(P::hub_of(r)) : nullptr;
    if (!h || !r->longname || !h->plugdevice)
        return;
    if (file_record(h, r->longname->name) != r)
        return;
    object_method(h->plugdevice, KIV_PSYM("fileref_changed"), r->longname,
                  r->fileref_path ? r->fileref_path : gensym(""));
}

// Controller events of the "midi" and "key" sources: the sources' methods,
// the registry's dispatch, 14-bit pairing, and one map's learning and
// applying of an event.
#include "params/param_map.h"
#include "params/param_map_keys.h"

#include <kiv/kiv_midi.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "params/param_record.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace kiv::params;
using M = kiv_parameter_map;
using Ev = kiv_parameter_map_event;

namespace {

// A name that can't be converted comes back as a null symbol, not an empty one, so callers can
// tell failure from a real name.
kiv_symbol *sym_or_null(const std::optional<std::string> &s)
{
    return s ? gensym(s->c_str()) : nullptr;
}

// Gives "" for a null symbol or a null name, so the result can go straight into a string_view or
// be dereferenced, as custommap and learnentry do.
const char *text(kiv_symbol *s)
{
    return s && s->name ? s->name : "";
}

// ---- the sources' methods ----

void *midi_get(void *, kiv_symbol *key)
{
    return sym_or_null(midi_readablename(text(key)));
}

void *midi_set(void *, kiv_symbol *readable)
{
    return sym_or_null(midi_keyfromreadable(text(readable)));
}

kiv_atom_long midi_isequal(void *, kiv_symbol *existing, kiv_symbol *incoming)
{
    return midi_keysequal(existing, incoming) ? 1 : 0;
}

void *key_get(void *, kiv_symbol *key)
{
    // The key conversion to a readable name has no failure case, so unlike its three neighbours
    // this method yields a symbol for every key.
    return gensym(key_readablename(text(key)).c_str());
}

void *key_set(void *, kiv_symbol *readable)
{
    return sym_or_null(key_keyfromreadable(text(readable)));
}

// Controllers and pitch bend take the continuous transform; notes and keys
// the trigger modes. A result that is not finite is refused.
kiv_err custommap(void *, M *m, const MapEntry *e, double x, double *out)
{
    // On every refusal out is left untouched; apply then skips the record instead of sending a
    // value.
    if (!e || !out)
        return -1;
    std::string_view k = text(e->srcname);
    // The key's text decides: "7.ctrl.1.chan.midi" is continuous, "60.note.1.chan.midi" goes
    // through the trigger modes. Bend keys carry no leading number, so they are matched by prefix
    // rather than by an inner ".bend.".
    const bool continuous = e->srctype == KIV_PSYM("midi") &&
                            (k.find(".ctrl.") != std::string_view::npos ||
                             k.find(".ctrl14.") != std::string_view::npos || k.substr(0, 5) == "bend.");
    double v = 0;
    if (continuous)
        v = parameter_map_continuous(e, x);
    else if (parameter_map_trigger(m, e, x, &v) != 0)
        return -1;
    if (!std::isfinite(v))
        return -1;
    *out = v;
    return 0;
}

// ---- 14-bit pairing: the last control change numbered 0 to 31 ----

struct Pairing {
    // The other fields mean something only while this is true. There is one pairing for all input,
    // so device and port are kept to stop a fine message from one port completing a coarse one
    // from another.
    bool full = false;
    unsigned char number = 0, value = 0;
    kiv_symbol *device = nullptr;
    int16_t port = 0;
} g_pair;

// The learning focus box: the top-level patcher's first view, then the first
// view of each subpatcher.
struct FocusSearch {
    void *box = nullptr;
};

void *ask_focus(void *patcher)
{
    // The view is asked whether it has the method before the message is sent; a patcher without a
    // view, or a view without the method, counts as having no focus.
    void *v = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (!v || !zgetfn(v, KIV_PSYM("getlearningfocusbox")))
        return nullptr;
    return object_method(v, KIV_PSYM("getlearningfocusbox"));
}

kiv_atom_long focus_sub(void *patcher, void *arg)
{
    auto *f = static_cast<FocusSearch *>(arg);
    // The first box found wins: once it is set, later patchers are not asked.
    if (!f->box)
        f->box = ask_focus(patcher);
    return f->box ? 1 : 0;
}

void *learning_focus(M *m)
{
    FocusSearch f;
    kiv_atom_long result = 0;
    jpatcher_traverse(m->patcher, focus_sub, &f, &result);
    return f.box;
}

kiv_atom_long set_focus_sub(void *patcher, void *arg)
{
    // Goes through all views of the patcher, where ask_focus looks at the first only. A view
    // without "nextview" ends the walk. The 0 result, unlike that of focus_sub, never reports a
    // find, since every patcher has to be told.
    for (void *v = patcher ? jpatcher_get_firstview(patcher) : nullptr; v;
         v = zgetfn(v, KIV_PSYM("nextview")) ? object_method(v, KIV_PSYM("nextview")) : nullptr)
        if (zgetfn(v, KIV_PSYM("setlearningfocusbox")))
            object_method(v, KIV_PSYM("setlearningfocusbox"), arg);
    return 0;
}

// Copies the record while the read lock is held, because the map owns it and it may be replaced or
// freed once the lock is released. When false is returned, out has not been written.
bool copy_entry(M *m, kiv_symbol *type, kiv_symbol *param, MapEntry *out)
{
    systhread_rwlock_rdlock(m->lock);
    const MapEntry *e = parameter_map_findentry(m, type, param);
    if (e)
        *out = *e;
    systhread_rwlock_rdunlock(m->lock);
    return e != nullptr;
}

bool same_source(kiv_parameter_map_source *s, kiv_symbol *existing, kiv_symbol *incoming)
{
    // The cast must match the signature of midi_isequal. A source without the method, such as
    // "key", falls back to comparing pointers, which works because gensym gives one symbol per
    // text.
    if (s && s->isequal)
        return reinterpret_cast<kiv_atom_long (*)(void *, kiv_symbol *, kiv_symbol *)>(s->isequal)(
                   s->object, existing, incoming) != 0;
    return existing == incoming;
}

// A new record for the focused parameter (learning); 0 when it was made.
kiv_err learnentry(M *m, const Ev *ev, kiv_symbol *name)
{
    // An empty source key, an empty name or a name the patcher doesn't verify is refused before
    // anything is built, so a failure here leaves the map as it was.
    if (!ev->srcname || !*text(ev->srcname) || !*text(name) || !param_api_verify_paramname(m->patcher, name))
        return -1;
    kiv_param_api_info info{};
    if (param_api_getinfo(m->patcher, name, &info) != 0)
        return -1;
    MapEntry e;
    parameter_map_entry_init(&e, m->patcher);
    e.srctype = ev->srctype;
    e.srcname = ev->srcname;
    e.dstname = name;
    // The event's style becomes the record's flags; apply later tests the bit of value 2 in them
    // to decide on the relative step.
    e.flags = kiv_uint32(ev->style);
    // The new mapping starts with the parameter's full range.
    e.min = info.minimum;
    e.max = info.maximum;
    return parameter_map_createmapping(m->patcher, &e);
}

// Learning; true when the event was taken by it (and needs no applying).
bool learn(M *m, Ev *ev)
{
    // Without a focused box, or with one that has no parameter name, the event is not taken and
    // handleevent goes on to apply it.
    void *box = learning_focus(m);
    kiv_symbol *name = box ? param_getlongname(m->patcher, box) : nullptr;
    if (!name || !*text(name))
        return false;
    MapEntry old;
    // This key removes the focused parameter's mapping for the current mapping source. It is used
    // up even when there was nothing to delete, but handled is set only after a deletion.
    if (ev->srctype == KIV_PSYM("key") && ev->srcname == KIV_PSYM("-7.code.key")) {
        if (copy_entry(m, m->mappingsource, name, &old) && parameter_map_deleteentry(m, &old) == 0)
            ev->handled |= 1;
        return true;
    }
    if (!copy_entry(m, ev->srctype, name, &old)) {
        learnentry(m, ev, name);
        ev->handled |= 1;
        return true;
    }
    // Moving the controller that is already mapped is not learning: false lets the event through,
    // so the parameter can be moved in mapping mode too.
    if (same_source(ev->source, old.srcname, ev->srcname))
        return false;
    // Starting from the old record keeps its range, pickup and other settings; just the source key
    // and flags change.
    MapEntry next = old;
    next.srcname = ev->srcname;
    next.flags = kiv_uint32(ev->style);
    parameter_map_createmapping(m->patcher, &next);
    ev->handled |= 1;
    return true;
}

// Applies an event to the key's active records. The records are copied
// under the read lock and the values set without it: what a value sets off
// may take this map's write lock.
void apply(M *m, Ev *ev)
{
    std::vector<MapEntry> records;
    systhread_rwlock_rdlock(m->lock);
    if (SourceSet *set = parameter_map_findsource(m, ev->srctype, ev->srcname))
        for (auto &[name, e] : set->params)
            if (e && e->active)
                records.push_back(*e);
    systhread_rwlock_rdunlock(m->lock);
    kiv_parameter_map_source *s = ev->source;
    for (MapEntry &e : records) {
        // Each record starts again from the event's value, so what pickup or the relative step
        // does to x for one parameter doesn't reach the next.
        double x = ev->normalised;
        if (e.pickup != 0) {
            if (parameter_map_pickup(m, &e, &x) != 0)
                break;
        } else {
            e.lastvalue = x;
        }
        if ((e.flags & 2) && parameter_map_relative(m, ev, &e, &x) != 0)
            break;
        double out = 0;
        // Type "midi" and "key" sources register custommap, which picks between continuous and
        // trigger handling; a source without one gets the plain continuous transform and the same
        // finite check.
        if (s && s->custommap) {
            if (reinterpret_cast<kiv_err (*)(void *, M *, const MapEntry *, double, double *)>(s->custommap)(
                    s->object, m, &e, x, &out) != 0)
                continue;
        } else {
            out = parameter_map_continuous(&e, x);
            if (!std::isfinite(out))
                continue;
        }
        kiv_atom a;
        atom_setfloat(&a, out);
        // The work so far was on a copy, so the record is looked up again: it may have gone or
        // been given another source meanwhile. lastvalue is stored only if the source key still
        // matches. The lock must be released before the value is set below.
        systhread_rwlock_wrlock(m->lock);
        if (MapEntry *stored = parameter_map_findentry(m, e.srctype, e.dstname))
            if (stored->srcname == e.srcname)
                stored->lastvalue = e.lastvalue;
        systhread_rwlock_wrunlock(m->lock);
        if (param_api_setvalue(m->patcher, e.dstname, 1, &a) == 0)
            parameter_map_schedulefeedback(m, &e, ev);
        ev->handled |= 1;
    }
}

// Answers 2 when the source type or the registry is missing, otherwise the flags the maps have
// set: 0 if none took the event, 1 if at least one did. The event lives on this stack frame, so
// receivers must not keep its address.
kiv_atom_long dispatch(kiv_symbol *type, kiv_symbol *key, void *raw, kiv_atom *value, double normalised,
                       const kiv_int32 *style)
{
    kiv_parameter_map_source *s = parameter_map_findsourcetype(type);
    void *g = parameter_map_global();
    if (!s || !g)
        return 2;
    Ev ev{};
    ev.srctype = type;
    ev.srcname = key;
    ev.midievent = raw;
    if (value)
        ev.value = *value;
    else
        atom_setlong(&ev.value, 0);
    ev.normalised = normalised;
    ev.source = s;
    // A null style means the source's own default; the switch form passes its own.
    ev.style = style ? *style : s->style;
    ev.handled = 0;
    object_notify(g, KIV_PSYM("event"), &ev);
    return ev.handled;
}

} // namespace

void kiv::params::parameter_map_sourcemethods(kiv_class *c, bool midi)
{
    // These functions are called through casts, as in apply and same_source, so changing a
    // signature here means changing the casts as well.
    class_addmethod(c, midi ? kmeth(midi_get) : kmeth(key_get), "getreadablename", KIV_A_CANT, 0);
    class_addmethod(c, midi ? kmeth(midi_set) : kmeth(key_set), "setreadablename", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(custommap), "custommap", KIV_A_CANT, 0);
    if (midi)
        class_addmethod(c, kmeth(midi_isequal), "isequal", KIV_A_CANT, 0);
}

kiv_atom_long kiv::params::parameter_map_dispatchevent(kiv_symbol *type, kiv_symbol *key, void *raw, kiv_atom *value,
                                                       double normalised)
{
    return dispatch(type, key, raw, value, normalised, nullptr);
}

kiv_atom_long kiv::params::parameter_map_dispatchswitchevent(kiv_symbol *type, kiv_symbol *key, void *raw,
                                                             kiv_atom *value, double normalised, kiv_int32 style)
{
    return dispatch(type, key, raw, value, normalised, &style);
}

void kiv::params::parameter_map_midievent(const kiv_midimappedevent *e)
{
    if (!e || (e->kind != 0 && e->kind != 1 && e->kind != 3 && e->kind != 6))
        return;
    // Kind 0 is a note release: its data byte is dropped, so it gives the same value as a kind 1
    // note with velocity 0.
    const unsigned char v = e->kind == 0 ? 0 : e->data2;
    MidiKey k;
    k.number = e->data1;
    k.channel = long(e->channel);
    k.port = e->abbrev;
    unsigned char msb = 0;
    if (e->kind == 3) {
        k.kind = "ctrl";
        // Controllers 32 to 63 can be the fine half of controllers 0 to 31. If controller 7 sends
        // 100 and then 39 sends 64, 39 - 32 = 7 matches the pairing and the key becomes
        // "7.ctrl14..." with 100 as the high part. Unmatched, 39 stays a plain "ctrl".
        if (e->data1 >= 32 && e->data1 <= 63 && g_pair.full && g_pair.number == e->data1 - 32 &&
            g_pair.device == e->portname && g_pair.port == e->abbrev) {
            k.kind = "ctrl14";
            k.number = e->data1 - 32;
            msb = g_pair.value;
        }
        // A fine message pairs only with the coarse one before it: a second fine message without a
        // new coarse one goes out as plain "ctrl". Notes and bends also drop the pairing, while
        // kinds refused at the top leave it alone.
        if (k.number > 31)
            g_pair.full = false;
        else
            g_pair = Pairing{true, e->data1, e->data2, e->portname, e->abbrev};
    } else {
        g_pair.full = false;
        k.kind = e->kind == 6 ? "bend" : "note";
        if (e->kind == 6)
            k.number = 0;
    }
    // formatted on the stack: the scheduler's MIDI turn allocates nothing
    char text[96];
    // The port is written only when it isn't zero: "7.ctrl.1.chan.midi", but
    // "7.ctrl.1.chan.2.port.midi" for port 2. The shorter formats ignore the extra argument. This
    // text must agree with what custommap looks for.
    if (k.kind == "bend")
        std::snprintf(text, sizeof text, k.port ? "bend.%ld.chan.%ld.port.midi" : "bend.%ld.chan.midi", k.channel,
                      k.port);
    else
        std::snprintf(text, sizeof text, k.port ? "%ld.%s.%ld.chan.%ld.port.midi" : "%ld.%s.%ld.chan.midi", k.number,
                      k.kind.c_str(), k.channel, k.port);
    kiv_symbol *key = gensym(text);
    kiv_atom a;
    atom_setlong(&a, v);
    void *raw = const_cast<kiv_midimappedevent *>(e);
    // The atom keeps the raw byte while the normalised value runs from 0 to 1. Notes are 1 for any
    // velocity above 0. Controllers 64 to 69 are switches: 63 gives 0, 64 gives 1. Other
    // controllers divide by 127. The 14-bit forms divide by 16383: 100 and 64 give 12864 / 16383,
    // about 0.785. Bend has its high part in data2, so 64 and 0 give 8192 / 16383, just over a
    // half.
    if (k.kind == "note")
        parameter_map_dispatchswitchevent(KIV_PSYM("midi"), key, raw, &a, v != 0 ? 1 : 0, 3);
    else if (k.kind == "ctrl" && k.number >= 64 && k.number <= 69)
        parameter_map_dispatchswitchevent(KIV_PSYM("midi"), key, raw, &a, v >= 64 ? 1 : 0, 3);
    else if (k.kind == "ctrl")
        parameter_map_dispatchevent(KIV_PSYM("midi"), key, raw, &a, v / 127.0);
    else if (k.kind == "ctrl14")
        parameter_map_dispatchevent(KIV_PSYM("midi"), key, raw, &a, ((msb & 127) * 128 + (v & 127)) / 16383.0);
    else
        parameter_map_dispatchevent(KIV_PSYM("midi"), key, raw, &a,
                                    ((e->data2 & 127) * 128 + (e->data1 & 127)) / 16383.0);
}

void kiv::params::parameter_map_keycodeevent(kiv_atom_long code, char down)
{
    kiv_atom a;
    atom_setlong(&a, down ? 1 : 0);
    // Code -7 becomes "-7.code.key", the name that learn and handleevent test for.
    parameter_map_dispatchevent(KIV_PSYM("key"), gensym((std::to_string(code) + ".code.key").c_str()), nullptr, &a,
                                down ? 1 : 0);
}

void kiv::params::parameter_map_keycharevent(kiv_atom_long character, char down)
{
    kiv_atom a;
    atom_setlong(&a, down ? 1 : 0);
    // Characters have names of their own, so "97.char.key" and "97.code.key" are separate sources.
    parameter_map_dispatchevent(KIV_PSYM("key"), gensym((std::to_string(character) + ".char.key").c_str()),
                                nullptr, &a, down ? 1 : 0);
}

void kiv::params::parameter_map_registrynotify(kiv_symbol *msg, void *data)
{
    if (!data)
        return;
    if (msg == KIV_PSYM("key") || msg == KIV_PSYM("keyup")) {
        // The data is read as an array of at least four 32-bit integers. A negative fourth element
        // is sent as a key code; otherwise the first element is sent as a character.
        const auto *v = static_cast<const kiv_int32 *>(data);
        const char down = msg == KIV_PSYM("key") ? 1 : 0;
        if (v[3] < 0)
            parameter_map_keycodeevent(v[3], down);
        else
            parameter_map_keycharevent(v[0], down);
    } else if (msg == KIV_PSYM("midi")) {
        parameter_map_midievent(static_cast<const kiv_midimappedevent *>(data));
    }
}

void kiv::params::parameter_map_handleevent(M *m, Ev *ev)
{
    if (!m || !ev)
        return;
    // While mapping, only events of the chosen source type are learned, so with "midi" chosen an
    // ordinary key press is still applied. The delete key is let in whatever the type, since it
    // must work for midi mappings too.
    const bool learning = m->mappingmode && ((ev->srctype == KIV_PSYM("key") &&
                                              ev->srcname == KIV_PSYM("-7.code.key")) ||
                                             ev->srctype == m->mappingsource);
    if (learning && learn(m, ev))
        return;
    if (m->bytype)
        apply(m, ev);
}

void kiv::params::parameter_map_focusparameter(void *patcher, kiv_symbol *name)
{
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    if (!m || !m->mappingmode)
        return;
    void *box = param_api_box_fromparamname(m->patcher, name);
    if (!box)
        return;
    kiv_atom_long result = 0;
    // Tells every view of every patcher, so that learning_focus, which asks first views only,
    // finds this box on the next event.
    jpatcher_traverse(m->patcher, set_focus_sub, box, &result);
}

// Looking into a cord: its sources (the outlets that really feed it, followed
// back through subpatcher inlets), the probe methods named after their type,
// the channel count, the type test, and the watchpoint the cord keeps.
#include "patcher/cords/cord_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/attr_table.h"
#include "patcher/cords/cord_seams.h"
#include "patcher/patcher_private.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

using namespace kiv::attrs;

namespace {

// One outlet that really feeds the cord. The index is what the owner's probe methods take to tell
// their outlets apart. The object pointer carries no serial, so a Source is meant for use within
// the call that collected it.
struct Source {
    void *object;
    kiv_symbol *type;
    kiv_atom_long index;
};

// Counts the outlets ahead of o in its owner's chain, so the head of the chain is 0. Without an
// owner the answer is also 0.
kiv_atom_long outlet_index(kiv_outlet *o)
{
    kiv_atom_long n = 0;
    if (auto *own = static_cast<kiv_object *>(outlet_owner(o)))
        for (kiv_outlet *x = own->o_outlet; x && x != o; x = outlet_next(x))
            n++;
    return n;
}

// The outlets feeding o, in the order of each relay inlet's connections; a
// loop of relays stops where it meets an outlet already seen.
void collect(kiv_outlet *o, std::vector<Source> &out, std::unordered_set<kiv_outlet *> &seen)
{
    // The insert both tests and marks the outlet. It ends loops, and it also lists an outlet once
    // when two relay paths lead to it.
    if (!o || !seen.insert(o).second)
        return;
    void *relay = outlet_relay(o);
    // An outlet without a relay is where messages really start, so the walk ends here with a
    // result.
    if (!relay) {
        out.push_back({outlet_owner(o), outlet_type(o), outlet_index(o)});
        return;
    }
    // A relay that is not an inlet record cannot be followed and adds no source.
    if (!is_inlet_record(relay))
        return;
    std::vector<kiv_outlet *> feeding;
    inlet_feeding_outlets(relay, feeding);
    for (kiv_outlet *f : feeding)
        collect(f, out, seen);
}

std::vector<Source> sources(kiv_jpatchline *l)
{
    std::vector<Source> v;
    // The cord does not own its outlet, so the pointer may be followed only while the object
    // behind it is live under the stored serial. Otherwise the list is empty, and every probe call
    // finds nothing.
    if (!l->outlet || !object_islive(l->srcobj, l->srcobj_serial))
        return v;
    std::unordered_set<kiv_outlet *> seen;
    collect(static_cast<kiv_outlet *>(l->outlet), v, seen);
    return v;
}

// The first source whose type names a method for the operation.
bool find_probe(kiv_jpatchline *l, const char *op, Source *src, kiv_method *fn)
{
    // Sources without the wanted method are passed over, so a later one may answer. src and fn are
    // written only on a hit, which is why callers set their defaults beforehand.
    for (const Source &s : sources(l)) {
        if (!s.type || !s.object)
            continue;
        char name[256];
        // The method name is built from the type: a "signal" source with "startprobe" is asked for
        // "signal_startprobe", and a null op asks for "signal_probevalue".
        if (op)
            std::snprintf(name, sizeof name, "%s_%s", s.type->name, op);
        else
            std::snprintf(name, sizeof name, "%s_probevalue", s.type->name);
        if (kiv_method m = object_getmethod_unlessfalse(s.object, gensym(name))) {
            *src = s;
            *fn = m;
            return true;
        }
    }
    return false;
}

// Symbols are unique for each name, so comparing pointers is enough.
bool audio_cord(kiv_jpatchline *l)
{
    kiv_symbol *t = jpatchline_gettype(l);
    return t == gensym("signal") || t == gensym("multichannelsignal");
}

void *m_startprobe(kiv_jpatchline *l, kiv_atom_long *out)
{
    // Set even when no source has a start method, so the state depends on this call alone and
    // m_endprobe will run its course later.
    l->probing = 1;
    Source s{};
    kiv_method fn = nullptr;
    kiv_atom_long r = 0;
    if (find_probe(l, "startprobe", &s, &fn))
        r = fn_as<kiv_atom_long (*)(void *, kiv_atom_long)>(fn)(s.object, s.index);
    if (out)
        *out = r;
    return nullptr;
}

void *m_endprobe(kiv_jpatchline *l)
{
    // Ending a probe that was not started does nothing, so the source gets no end call without a
    // start.
    if (!l->probing)
        return nullptr;
    Source s{};
    kiv_method fn = nullptr;
    // The source is looked up again, as the cord does not remember which one it started. The flag
    // is cleared even when none is found.
    if (find_probe(l, "endprobe", &s, &fn))
        fn_as<void *(*)(void *, kiv_atom_long)>(fn)(s.object, s.index);
    l->probing = 0;
    return nullptr;
}

void *m_getprobevalue(kiv_jpatchline *l, kiv_atom_long, double *out, void *data)
{
    Source s{};
    kiv_method fn = nullptr;
    // Starts as a failure, so without a probe method, or with one that leaves the status alone,
    // the caller gets 0.0. A value is passed on only with status 0.
    kiv_atom_long status = -1;
    double v = 0;
    if (find_probe(l, nullptr, &s, &fn))
        fn_as<void *(*)(void *, kiv_atom_long, kiv_atom_long, kiv_atom_long *, double *, void *)>(fn)(
            s.object, -1, s.index, &status, &v, data);
    if (out)
        *out = status == 0 ? v : 0.0;
    return nullptr;
}

// Asks the source's probechannels method first and multichanneloutputs only when that gives 0. The
// result is not 0: a cord without a source box, without a probe method or with two zero answers
// counts as one channel.
kiv_atom_long channel_count(kiv_jpatchline *l)
{
    if (!cord_box1(l))
        return 1;
    // Starts at 1 so that a method that writes nothing still gives a usable count.
    kiv_atom_long n = 1;
    Source s{};
    kiv_method fn = nullptr;
    if (!find_probe(l, "probechannels", &s, &fn))
        return 1;
    fn_as<void *(*)(void *, kiv_atom_long, kiv_atom_long *)>(fn)(s.object, s.index, &n);
    if (n)
        return n;
    if (kiv_method mc = object_getmethod_unlessfalse(s.object, gensym("multichanneloutputs")))
        n = fn_as<kiv_atom_long (*)(void *, kiv_atom_long)>(mc)(s.object, s.index);
    return n ? n : 1;
}

void *m_showprobe(kiv_jpatchline *l, double value, kiv_atom_long *redraw)
{
    if (!audio_cord(l))
        return nullptr;
    // A zero value holds the phase where it is and asks for a redraw only when the phase is 0.
    // redraw is only ever set to 1 here, so the caller's own starting value stands in the other
    // cases.
    if (value == 0) {
        if (l->probephase == 0 && redraw)
            *redraw = 1;
        return nullptr;
    }
    // The phase runs from 0 to 31 and then starts over, one step for each non-zero value.
    l->probephase = (l->probephase + 1) % 32;
    if (redraw)
        *redraw = 1;
    return nullptr;
}

void *m_exitprobe(kiv_jpatchline *l, kiv_atom_long *redraw)
{
    if (!audio_cord(l))
        return nullptr;
    // Back to the resting phase, so the next probe starts from 0.
    l->probephase = 0;
    if (redraw)
        *redraw = 1;
    return nullptr;
}

void *m_addwiretap(kiv_jpatchline *l, kiv_atom_long id, kiv_atom_long flags)
{
    // The wish is stored before anything can stop the call, so a cord that is not connected yet
    // gets its watchpoint later, through cord_watchpoint_reattach.
    l->wp_flags = kiv_uint32(flags);
    l->wp_id = kiv_uint32(id);
    // A live watchpoint only gets the new flags; no second one is made.
    if (l->wiretap && !object_isnogood(l->wiretap)) {
        object_attr_setlong(l->wiretap, gensym("flags"), flags);
        cord_changed(l);
        return nullptr;
    }
    // A watchpoint needs an outlet and both boxes; until then the stored id and flags are all
    // there is.
    if (!l->outlet || !cord_box1(l) || !cord_box2(l))
        return nullptr;
    // The id goes in by pointer and may come back changed; the returned one replaces the wish only
    // when an object was made.
    kiv_uint32 given = l->wp_id;
    if (void *w = cord_wiretap_new_seam(l, &given, l->wp_flags)) {
        l->wiretap = w;
        l->wp_id = given;
        // Attaching lets the watchpoint's attribute changes reach m_notify.
        object_attach_byptr(l, w);
        cord_notify(l, gensym("addwiretap"));
    }
    return nullptr;
}

void *m_removewiretap(kiv_jpatchline *l)
{
    // With the flags at 0, a later reconnection does not bring the watchpoint back.
    l->wp_flags = 0;
    if (void *w = l->wiretap) {
        // The field is cleared before the object is taken down, so code that runs during the
        // teardown finds no watchpoint on the cord.
        l->wiretap = nullptr;
        if (!object_isnogood(w)) {
            object_detach_byptr(l, w);
            // The monitor is removed with the flags read from the watchpoint, so this must come
            // before freeobject. The outlet is used only while its object is live.
            if (l->outlet && l->inlet && object_islive(l->srcobj, l->srcobj_serial))
                outlet_removemonitor(l->outlet, l->inlet, gensym("monitor"),
                                     kiv_int32(object_attr_getlong(w, gensym("flags"))));
            freeobject(w);
        }
    }
    // Sent even when there was no watchpoint object to free.
    cord_notify(l, gensym("removewiretap"));
    return nullptr;
}

void *m_disablewiretap(kiv_jpatchline *l)
{
    if (l->wiretap && !object_isnogood(l->wiretap)) {
        // The object stays attached with its flags at 0, so m_addwiretap can switch it on again by
        // setting new ones.
        object_attr_setlong(l->wiretap, gensym("flags"), 0);
        l->wp_flags = 0;
    }
    cord_changed(l);
    return nullptr;
}

void *m_notify(kiv_jpatchline *l, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    // Only attribute changes from the cord's own watchpoint or from the cord itself count;
    // everything else is dropped.
    if (msg != gensym("attr_modified") || !data || (sender != l->wiretap && sender != l))
        return nullptr;
    kiv_symbol *name = static_cast<kiv_symbol *>(object_method(data, gensym("getname")));
    // A new last message on the watchpoint is passed to the patcher under the same name that
    // deliver_data uses for the event probe.
    if (name == gensym("lastmessage"))
        cord_notify(l, gensym("watchpoint_gotmessage"));
    return nullptr;
}

// ---- the event probe: the last message of the cord's outlet ----

// The outlet that keeps the cord's last message, or null.
void *probe_outlet(kiv_jpatchline *l)
{
    // The order of the tests matters: the outlet record may be looked at only after its object has
    // proved to be live.
    return l->outlet && object_islive(l->srcobj, l->srcobj_serial) && is_outlet_record(l->outlet) ? l->outlet
                                                                                                  : nullptr;
}

void *m_eventprobe_start(kiv_jpatchline *l)
{
    // Makes the cord the outlet's watcher; without a usable outlet nothing is started and no error
    // is given.
    if (void *o = probe_outlet(l))
        outlet_setwatcher(o, l, true);
    return nullptr;
}

void *m_eventprobe_stop(kiv_jpatchline *l)
{
    cord_eventprobe_stop(l);
    return nullptr;
}

void deliver_data(void *x, kiv_symbol *, short, kiv_atom *)
{
    auto *l = static_cast<kiv_jpatchline *>(x);
    // Cleared before the notification, so a message that arrives while it runs queues another
    // delivery instead of being lost.
    l->datapending.store(false);
    cord_notify(l, gensym("watchpoint_gotmessage"));
}

// Any thread (the outlet's sender): one notification is queued for the main
// thread however many messages arrive before it runs.
void *m_setdata(kiv_jpatchline *l)
{
    // The exchange sets the flag and returns its old value in one step, so only the sender that
    // finds it false queues the call. Three messages before the main thread runs give one
    // delivery.
    if (!l->datapending.exchange(true))
        defer_low(l, deliver_data, nullptr, 0, nullptr);
    return nullptr;
}

// The copy is made only for a message newer than the one the cord saw when
// it connected: on an older one a caller without an array gets none made.
void *m_eventprobe_getdata(kiv_jpatchline *l, kiv_symbol **sel, kiv_atom_long *count, kiv_atom **av)
{
    kiv_uint32 serial = 0, flags = 0;
    void *o = probe_outlet(l);
    // Without an outlet, or on a negative answer, the outputs are emptied, so the caller does not
    // read leftovers. Each output may be null.
    if (!o || outlet_probe_copy(o, l->eventcount, sel, count, av, &serial, &flags) < 0) {
        if (sel)
            *sel = nullptr;
        if (count)
            *count = 0;
        if (av)
            *av = nullptr;
        return nullptr;
    }
    // Of the flags, only whether 32 is set goes back to the caller, as 1 or null.
    return (flags & 32) ? reinterpret_cast<void *>(1) : nullptr;
}

kiv_err get_wiretap_info(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_err e = out_atoms(2, ac, av);
    if (!e) {
        // Read from the cord's own fields, so the pair is there even while no watchpoint object
        // exists.
        atom_setlong(*av, l->wp_id);
        atom_setlong(*av + 1, l->wp_flags);
    }
    return e;
}

kiv_err set_wiretap_info(kiv_jpatchline *l, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || !av)
        return 0;
    kiv_atom_long id = atom_getlong(av), flags = atom_getlong(av + 1);
    // Only the pair 0 0 removes the watchpoint. An id of 7 with flags 0 still goes to
    // m_addwiretap.
    if (id == 0 && flags == 0)
        m_removewiretap(l);
    else
        m_addwiretap(l, id, flags);
    return 0;
}

kiv_err get_channels(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(channel_count(l), ac, av);
}

} // namespace

// Flags of 0 mean that no watchpoint is wanted. Otherwise the stored pair goes through
// m_addwiretap, which makes the object if the cord is now complete.
void cord_watchpoint_reattach(kiv_jpatchline *l)
{
    if (l->wp_flags)
        m_addwiretap(l, l->wp_id, l->wp_flags);
}

bool cord_watchpoint_info(kiv_jpatchline *l, kiv_atom_long *id, kiv_atom_long *flags)
{
    // A live watchpoint object is asked first, as its own values take precedence over the cord's
    // copy. Both outputs must be given, and they stay unwritten when the answer is false.
    if (l->wiretap && !object_isnogood(l->wiretap)) {
        *id = object_attr_getlong(l->wiretap, gensym("id"));
        *flags = object_attr_getlong(l->wiretap, gensym("flags"));
        return true;
    }
    // without a watchpoint object the cord keeps what its record asked for
    if (!l->wp_flags)
        return false;
    *id = l->wp_id;
    *flags = l->wp_flags;
    return true;
}

// Must run while the cord still holds its outlet: once that is cleared, probe_outlet gives null
// and the watcher is not taken off.
void cord_eventprobe_stop(kiv_jpatchline *l)
{
    if (void *o = probe_outlet(l))
        outlet_setwatcher(o, l, false);
}

void cord_eventprobe_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_eventprobe_start), "eventprobe_start", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_eventprobe_stop), "eventprobe_stop", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_eventprobe_getdata), "eventprobe_getdata", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_setdata), "setdata", KIV_A_CANT, 0);
}

void cord_probe_free(kiv_jpatchline *l)
{
    cord_eventprobe_stop(l);
    // Gives the source its end call while the cord can still reach it.
    if (l->probing)
        m_endprobe(l);
    if (l->wiretap) {
        void *w = l->wiretap;
        // Cleared ahead of the teardown, as in m_removewiretap. Here the patcher is not told and
        // the stored id and flags stay.
        l->wiretap = nullptr;
        if (!object_isnogood(w)) {
            object_detach_byptr(l, w);
            freeobject(w);
        }
    }
}

void cord_probe_register(kiv_class *c)
{
    using Def = AttrDef<kiv_jpatchline>;
    // wiretap reads the field directly by its offset, while wiretap_info goes through functions
    // because setting it creates, changes or removes the watchpoint.
    const Def attrs[] = {
        {.name = "wiretap", .type = "object", .offset = offsetof(kiv_jpatchline, wiretap), .flags = kReadOnly},
        {.name = "wiretap_info", .type = "long", .get = get_wiretap_info, .set = set_wiretap_info},
    };
    for (const Def &d : attrs)
        if (void *a = make_attr(d))
            class_addattr(c, a);
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"startprobe", kmeth(m_startprobe)},     {"getprobevalue", kmeth(m_getprobevalue)},
        {"endprobe", kmeth(m_endprobe)},         {"showprobe", kmeth(m_showprobe)},
        {"exitprobe", kmeth(m_exitprobe)},       {"addwiretap", kmeth(m_addwiretap)},
        {"removewiretap", kmeth(m_removewiretap)}, {"disablewiretap", kmeth(m_disablewiretap)},
        {"notify", kmeth(m_notify)},
    };
    // These methods take C pointers and numbers as they are, so callers have to match the
    // signatures above exactly.
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}

void cord_probe_register_channels(kiv_class *c)
{
    // The count is worked out by channel_count at each read, and there is no setter.
    if (void *a = attribute_new("channels", gensym("atom"), kReadOnly, kmeth(get_channels), nullptr))
        class_addattr(c, a);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchline_isfedby(void *x, kiv_symbol *type)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l || !type)
        return 0;
    // Without an outlet there are no sources to follow, so the type of the cord's inlet record is
    // compared instead.
    if (!l->outlet)
        return l->inlet && is_inlet_record(l->inlet) && inlet_type(l->inlet) == type ? 1 : 0;
    // One matching source is enough, even when a relay mixes several types.
    for (const Source &s : sources(l))
        if (s.type == type)
            return 1;
    return 0;
}

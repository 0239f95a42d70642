// MIDI feedback of mapped parameters: one outgoing record per parameter in
// its map, a clock that sends the parameter's value back to the controller
// 200 ms after the last event, or at once after another change.
#include "params/param_map.h"
#include "params/param_map_keys.h"

#include <kiv/kiv_clock.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "params/param_record.h"
#include "kernel/hooks.h"

#include <cmath>
#include <mutex>
#include <string_view>

using namespace kiv::params;
using M = kiv_parameter_map;

struct kiv_parameter_map_midievent_outgoing {
    kiv_object ob;
    kiv_clock *clock;
    MapEntry entry;
    unsigned char status, data1, data2;
    kiv_uint32 channel;
    kiv_symbol *device;
    kiv_atom_long port;
    M *map;
};

namespace {

using Out = kiv_parameter_map_midievent_outgoing;
kiv_class *g_outclass = nullptr;
constexpr kiv_uint32 kClockContext = 4;
constexpr double kDebounceMs = 200;

void out_free(Out *o)
{
    if (o->clock)
        freeobject(o->clock);
}

void feedbacktick(Out *o);

Out *outgoing(M *m, kiv_symbol *name, bool *made)
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_outclass = class_new("parameter_map_midievent_outgoing", nullptr, kmeth(out_free), sizeof(Out), nullptr, 0);
        if (class_register(KIV_PSYM("nobox"), g_outclass) != 0)
            g_outclass = nullptr;
    });
    *made = false;
    if (!m || !m->feedback || !name || !g_outclass)
        return nullptr;
    void *x = nullptr;
    if (hashtab_lookup(m->feedback, name, &x) == 0 && x)
        return static_cast<Out *>(x);
    auto *o = static_cast<Out *>(object_alloc(g_outclass));
    if (!o)
        return nullptr;
    o->map = m;
    o->clock = clock_new_withscheduler(o, reinterpret_cast<kiv_clockfn>(feedbacktick), scheduler_fromobject(m->patcher));
    hashtab_store(m->feedback, name, o);
    *made = true;
    return o;
}

long round_away(double v)
{
    return long(std::lround(v));
}

bool normalised_value(M *m, kiv_symbol *name, double *out)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    const bool ok = param_api_getnormalized(m->patcher, name, &ac, &av) == 0 && ac > 0 && av;
    if (ok)
        *out = atom_getfloat(av);
    sysmem_freeptr(av);
    return ok && std::isfinite(*out);
}

// The messages of the current value, by the source key; 0 to 2 of them.
int feedbackmessages(const Out *o, double x, unsigned char msgs[2][3])
{
    const MapEntry &e = o->entry;
    if (std::fabs(x) <= kMapEpsilon)
        x = 0;
    if (x != 0 && std::fabs(e.scale - 1) > kMapEpsilon)
        x = std::pow(x, 1 / e.scale);
    x = std::clamp(x, 0.0, 1.0);
    std::optional<MidiKey> k = midikey_parse(e.srcname && e.srcname->name ? e.srcname->name : "");
    if (!k)
        return 0;
    if (k->kind == "ctrl") {
        msgs[0][0] = 176, msgs[0][1] = o->data1, msgs[0][2] = static_cast<unsigned char>(round_away(x * 127));
        return 1;
    }
    if (k->kind == "note") {
        msgs[0][0] = 144, msgs[0][1] = o->data1, msgs[0][2] = o->data2;
        return 1;
    }
    const long v = round_away(x * 16383);
    if (k->kind == "bend") {
        msgs[0][0] = 224, msgs[0][1] = v & 127, msgs[0][2] = (v >> 7) & 127;
        return 1;
    }
    const unsigned char n = static_cast<unsigned char>(k->number & 127);
    msgs[0][0] = 176, msgs[0][1] = n, msgs[0][2] = (v >> 7) & 127;
    msgs[1][0] = 176, msgs[1][1] = static_cast<unsigned char>((n + 32) & 127), msgs[1][2] = v & 127;
    return 2;
}

void feedbacktick(Out *o)
{
    M *m = o->map;
    double x = 0;
    if (!m || !normalised_value(m, o->entry.dstname, &x))
        return;
    unsigned char msgs[2][3];
    const int n = feedbackmessages(o, x, msgs);
    if (n == 0 || !kiv::kernel_hooks.midi_feedback)
        return;
    eventcontext_begin(kClockContext, 0, 0, o);
    for (int i = 0; i < n; i++)
        kiv::kernel_hooks.midi_feedback(3, msgs[i], long(o->channel));
    eventcontext_end();
}

bool inside_own_clock(Out *o)
{
    kiv_eventcontext *c = eventcontext_get();
    return c && c->kind == kClockContext && eventcontext_getobject(c) == o;
}

} // namespace

void kiv::params::parameter_map_schedulefeedback(M *m, const MapEntry *e, const kiv_parameter_map_event *ev)
{
    if (!m || !e || !ev || e->srctype != KIV_PSYM("midi") || !ev->midievent)
        return;
    const auto *raw = static_cast<const kiv_midimappedevent *>(ev->midievent);
    if (!midikey_parse(e->srcname && e->srcname->name ? e->srcname->name : ""))
        return;
    bool made = false;
    Out *o = outgoing(m, e->dstname, &made);
    if (!o)
        return;
    o->entry = *e;
    o->status = static_cast<unsigned char>(0x80 | (raw->kind << 4));
    o->data1 = raw->data1;
    o->data2 = raw->data2;
    o->channel = raw->channel;
    o->device = raw->portname;
    o->port = raw->abbrev;
    clock_fdelay(o->clock, kDebounceMs);
}

kiv_err kiv::params::parameter_map_sendfeedback(void *patcher, kiv_symbol *name)
{
    // a value change without any MIDI mapping looks nothing up
    if (parameter_map_midicount() == 0)
        return 0;
    M *m = parameter_map_cast(parameter_map_get(patcher, 0));
    if (!m || !name)
        return 0;
    MapEntry e;
    systhread_rwlock_rdlock(m->lock);
    const MapEntry *stored = parameter_map_findentry(m, KIV_PSYM("midi"), name);
    if (stored)
        e = *stored;
    systhread_rwlock_rdunlock(m->lock);
    if (!stored)
        return 0;
    std::optional<FeedbackStatus> f = midikey_feedbackstatus(e.srcname && e.srcname->name ? e.srcname->name : "");
    if (!f)
        return 0;
    bool made = false;
    Out *o = outgoing(m, name, &made);
    if (!o)
        return 0;
    if (made) {
        o->status = f->status;
        o->data1 = f->data1;
        o->data2 = f->data2;
        o->channel = kiv_uint32(std::clamp<long>(f->channel, 0, long(UINT32_MAX)));
    }
    o->entry = e;
    if (inside_own_clock(o))
        return 0;
    clock_fdelay(o->clock, 0);
    return 0;
}

// The transport control: a ring cut into the beats of the bar with the
// current beat lit while the patcher's time object runs, and a clock that
// wakes at each beat boundary to have the ring repainted.
#include "ui/toolbarcontrols/transport_control.h"
#include "ui/toolbarcontrols/toolbar_control.h"
#include "ui/toolbarcontrols/toolbarcontrols.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>

#include "kernel/builtin.h"
#include "timeline/itm.h"

#include <cmath>

namespace kiv::toolbar {

// Draws the bar as a ring of beats and toggles the patcher's time object on a click. The object
// finds and holds the time object, and the component asks it for state, beat count and current
// beat through messages whenever it paints. Repaints between clicks come from a clock that sets
// itself for the next beat boundary on each tick and sets a queue element, whose task repaints the
// component. The chain ends at the first tick that finds the time object stopped, and a "start"
// notification begins it again.
kiv_atom_long ticksPerBeat(kiv_atom_long denominator)
{
    // Beyond 1920 the integer division below would give 0 ticks, and nextBeatDelay divides by the
    // result. Valid denominators give 480 for 4, 240 for 8 and 1 for 1920.
    if (denominator < 1 || denominator > 1920)
        denominator = 4;
    return 480 * 4 / denominator;
}

double nextBeatDelay(double ticks, kiv_atom_long denominator, double tempo)
{
    const double b = double(ticksPerBeat(denominator));
    if (!(tempo > 0) || !std::isfinite(tempo))
        tempo = 120.0;
    if (!std::isfinite(ticks))
        ticks = 0;
    // Ticks left to the next multiple of b, turned into milliseconds at 480 ticks per quarter
    // note. At tick 300 in x/8 and tempo 120, b is 240, the next boundary is 480, and 180 ticks
    // make 187.5, cut to 187. Exactly on a boundary the full beat is returned, not 0.
    double d = std::trunc(((std::floor(ticks / b) + 1.0) * b - ticks) / 480.0 * 60000.0 / tempo);
    // Cutting the fraction can wake the clock just short of the boundary, where the rest rounds to
    // 0; at least 1 ms keeps it from firing again without delay. The negated test catches NaN as
    // well.
    if (!(d >= 1.0))
        d = 1.0;
    return d;
}

int beatGaps(kiv_atom_long numerator)
{
    // 0 means no division at all, and paint relies on that to avoid dividing by it. The upper
    // bound limits the lines drawn.
    if (numerator < 1)
        return 0;
    return numerator > 256 ? 256 : int(numerator);
}

namespace {

struct Transport {
    // Has to stay first: control_alloc returns a pointer to this header, which transport_new casts
    // to Transport.
    ToolbarControlObject c;
    // Null when no view or patcher was found; otherwise referenced and attached to until
    // transport_free.
    void *transport;
    kiv_clock *clock;
    kiv_qelem *repaint;
};

kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void transportTick(Transport *x)
{
    // Set before the state check, so the tick still pending when the time object stops repaints
    // the ring unlit with the play triangle.
    qelem_set(x->repaint);
    if (!x->transport || !itm_getstate(x->transport))
        return;
    const double ticks = itm_getticks(x->transport);
    kiv_atom_long num = 4, den = 4;
    itm_gettimesignature(x->transport, &num, &den);
    clock_fdelay2(x->clock, nextBeatDelay(ticks, den, itm_gettempo(x->transport)), 0);
}

void repaintTask(Transport *x)
{
    // Before the component exists the pointer is null, the cast yields null and nothing happens.
    if (auto *c = dynamic_cast<ToolbarControlComponent *>(x->c.component))
        c->requestRepaint();
}

// Starts from 0, so a message that writes no answer reads as 0.
kiv_atom_long ask(void *x, const char *what)
{
    kiv_atom_long v = 0;
    object_method(x, S(what), &v);
    return v;
}

class ToolbarTransportComponent final : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;

    juce::Colour iconColour() const
    {
        return themeColour(windowActive() && isEnabled() ? "toolbar_enabled_off" : "toolbar_disabled_inactive");
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (isPopupMenuClick(e) || e.mods.isAltDown())
            return;
        // The new state is the opposite of the current one, widened to a pointer for the untyped
        // call. The repaint that follows shows the new icon without waiting for the next beat.
        object_method(object_, S("setstate"), reinterpret_cast<void *>(kiv_ptr_int(ask(object_, "getstate") == 0)));
        requestRepaint();
    }

    // Order matters: the dim ring, the lit beat over it, the gaps cut through both in the
    // background colour, and the icon last, because the gap lines start at the centre and would
    // cross it.
    void paint(juce::Graphics &g) override
    {
        const float w = float(getWidth()), h = float(getHeight());
        const float cx = w / 2, cy = h / 2;
        const kiv_atom_long num = ask(object_, "getnum");
        const juce::PathStrokeType stroke(3.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        juce::Path ring;
        ring.addCentredArc(cx, cy, 9.5f, 9.5f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
        g.setColour(getDisabledColour());
        g.strokePath(ring, stroke);
        const bool running = ask(object_, "getstate") != 0;
        const juce::Colour icon = iconColour();
        const int gaps = beatGaps(num);
        if (gaps > 0) {
            if (running) {
                const kiv_atom_long beat = ask(object_, "getbeat");
                const double step = juce::MathConstants<double>::twoPi / double(num);
                juce::Path lit;
                // Beats count from 1 and angles run clockwise from the top. In 4/4 a step is a
                // quarter turn, so beat 2 is lit from 3 o'clock to 6 o'clock.
                lit.addCentredArc(cx, cy, 9.5f, 9.5f, 0.0f, float(double(beat - 1) * step), float(double(beat) * step),
                                  true);
                g.setColour(icon);
                g.strokePath(lit, stroke);
            }
            g.setColour(getBackgroundColour());
            const double step = juce::MathConstants<double>::twoPi / double(gaps);
            for (int i = 0; i < gaps; i++) {
                const double a = i * step;
                // Sine for x and negated cosine for y put angle 0 at the top, matching the arc. A
                // length of 24 reaches well past the ring's outer edge at 11.25.
                g.drawLine(cx, cy, float(cx + 24 * std::sin(a)), float(cy - 24 * std::cos(a)), 1.5f);
            }
        }
        const float ox = w / 2 - 9.5f, oy = h / 2 - 9.5f;
        g.setColour(icon);
        if (!running) {
            juce::Path play;
            play.addTriangle(ox + 7, oy + 5.5f, ox + 14, oy + 9.5f, ox + 7, oy + 13.5f);
            g.fillPath(play);
        } else {
            g.fillRect(ox + 5.5f, oy + 5.5f, 2.5f, 8.0f);
            g.fillRect(ox + 11.0f, oy + 5.5f, 2.5f, 8.0f);
        }
    }
};

void *transport_new(void *item, void *definition)
{
    auto *x = reinterpret_cast<Transport *>(control_alloc(g_class, item, definition));
    if (!x)
        return nullptr;
    x->clock = clock_new_withscheduler(x, reinterpret_cast<kiv_clockfn>(transportTick), scheduler_fromobject(x));
    x->repaint = qelem_new(x, reinterpret_cast<kiv_qelemfn>(repaintTask));
    x->transport = nullptr;
    void *view = x->c.item ? x->c.item->currentPatcherView() : nullptr;
    void *patcher = view ? patcherview_get_patcher(view) : nullptr;
    if (patcher)
        x->transport = itm_getfromarg(patcher, S(""));
    if (x->transport) {
        itm_reference(x->transport);
        // Attaching is what brings the time object's "start" to transport_notify; transport_free
        // undoes both this and the reference.
        object_attach_byptr_register(x, x->transport, S("nobox"));
    }
    return x;
}

void transport_free(Transport *x)
{
    // The clock goes before the time object is released, since its task reads the time object.
    if (x->clock)
        clock_free(x->clock);
    if (x->repaint)
        qelem_free(x->repaint);
    if (x->transport) {
        object_detach_byptr(x, x->transport);
        itm_dereference(x->transport);
    }
}

void *transport_createcomponent(Transport *x, void *slot)
{
    auto *c = new ToolbarTransportComponent(x->c.item, x, x->c.definition);
    control_store_component(x, c, slot);
    // A time object already running sends no "start" now, so the clock is set off here, after the
    // component has been stored for the repaint to find.
    if (x->transport && itm_getstate(x->transport))
        clock_fdelay2(x->clock, 0, 0);
    return c;
}

void *transport_notify(Transport *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    // Stopping needs no case, because the next tick notices it and does not set the clock again.
    if (msg == S("start"))
        clock_fdelay2(x->clock, 0, 0);
    return nullptr;
}

void *transport_getstate(Transport *x, kiv_atom_long *out)
{
    if (out)
        *out = x->transport ? itm_getstate(x->transport) : 0;
    return nullptr;
}

void *transport_getnum(Transport *x, kiv_atom_long *out)
{
    // Without a time object the ring shows four beats.
    kiv_atom_long num = 4, den = 4;
    if (x->transport)
        itm_gettimesignature(x->transport, &num, &den);
    if (out)
        *out = num;
    return nullptr;
}

void *transport_getbeat(Transport *x, kiv_atom_long *out)
{
    // Stays 0 without a time object, but paint asks for the beat only while running, which
    // requires one.
    kiv_atom_long beat = 0;
    if (x->transport)
        itm_tickstobarbeatunits(x->transport, itm_getticks(x->transport), nullptr, &beat, nullptr);
    if (out)
        *out = beat;
    return nullptr;
}

void *transport_setstate(Transport *x, kiv_atom_long on)
{
    if (x->transport) {
        if (on)
            itm_resume(x->transport);
        else
            itm_pause(x->transport);
    }
    return nullptr;
}

} // namespace

kiv_clock *transport_clock(void *x)
{
    return x ? static_cast<Transport *>(x)->clock : nullptr;
}

void *transport_of(void *x)
{
    return x ? static_cast<Transport *>(x)->transport : nullptr;
}

// x must be a transport object and not null, unlike in the two accessors above.
void transport_tick(void *x)
{
    transportTick(static_cast<Transport *>(x));
}

} // namespace kiv::toolbar

using namespace kiv::toolbar;

extern "C" KIV_EXPORT kiv_err toolbartransport_classinit(void)
{
    // A repeated call succeeds without registering again. After a failure g_class is still null,
    // so the next call tries anew.
    if (g_class)
        return 0;
    kiv_class *c = control_class_new("toolbartransport", kmeth(transport_new), kmeth(transport_free), sizeof(Transport),
                                     {{"notify", kmeth(transport_notify)},
                                      {"createcomponent", kmeth(transport_createcomponent)},
                                      {"getstate", kmeth(transport_getstate)},
                                      {"getnum", kmeth(transport_getnum)},
                                      {"getbeat", kmeth(transport_getbeat)},
                                      {"setstate", kmeth(transport_setstate)}});
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_register(gensym("nobox"), c);
    g_class = c;
    return 0;
}

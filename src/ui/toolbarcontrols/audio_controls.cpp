// The audio toolbar controls: the audio switch and the output meter with its
// volume slider, both reaching the audio side through the top-level
// patcher's mixer owner.
#include "ui/toolbarcontrols/audio_controls.h"
#include "ui/toolbarcontrols/toolbarcontrols.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_main.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/svg/SvgColourRemap.h"
#include "kernel/builtin.h"

#include <cmath>

namespace kiv::toolbar {

// Turns decibels and gains into meter and slider positions, and runs two toolbar controls on a
// mixer owner found through the top-level patcher. Each control caches that owner and attaches to
// it, so its notify method hears when the owner is freed. The switch sends the owner the opposite
// of its started attribute. The meter slider builds its mixer objects on demand in connectMixer; a
// timer polls the peaks, while presses write the gain through a power curve that updateFromGain
// inverts to place the knob.
int meterLevel(double db)
{
    // NaN has to become a number before the cast to int; -200 dB stands for a gain of 1e-10.
    if (std::isnan(db))
        db = -200.0;
    const double g = std::pow(10.0, db / 20.0);
    // 0 dB is a gain of 1 and so level 100 whatever the exponent; anything above 0 dB jumps by 4,
    // so it shows as at least 104.
    double level = 100.0 * std::pow(g, 1.0 / kiv_levelmeter_exponent) + (db > 0 ? 4.0 : 0.0);
    if (!(level >= 0.0))
        level = 0.0;
    if (level > 127.0)
        level = 127.0;
    return int(level);
}

int sliderPosition(double y, int height)
{
    // At height 16 the travel is zero and the division below would be by zero; below 16 the limits
    // given to jlimit would cross.
    if (height <= 16)
        return -1;
    const double h = height;
    y = juce::jlimit(8.0, h - 8.0, y);
    // The knob travels from 8 pixels below the top (127) to 8 above the bottom (0). At height 100,
    // y 50 gives (84 - 42) / 84 * 127 = 63.5, truncated to 63.
    return int(std::trunc((h - 16.0 - (y - 8.0)) / (h - 16.0) * 127.0));
}

namespace {

// Messages are compared with == against these symbols further down, which relies on equal strings
// giving the same pointer.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The owner stored in the top-level patcher of the control's current view.
void *lookupOwner(ToolbarControlHost *item)
{
    void *view = item ? item->currentPatcherView() : nullptr;
    void *p = view ? patcherview_get_patcher(view) : nullptr;
    void *top = p ? jpatcher_get_toppatcher(p) : nullptr;
    void *owner = nullptr;
    if (top)
        object_obex_lookup(top, S("##mixerpatcherowner##"), &owner);
    return owner;
}

bool localAudio(ToolbarControlHost *item, void *owner)
{
    void *view = item ? item->currentPatcherView() : nullptr;
    void *p = view ? patcherview_get_patcher(view) : nullptr;
    void *top = p ? jpatcher_get_toppatcher(p) : nullptr;
    if (top && object_attr_getlong(top, S("isolateaudio")))
        return true;
    return owner && object_attr_getlong(owner, S("exclusivepatcher"));
}

// ---- the audio switch ----

struct AudioPower {
    ToolbarControlObject c;
    void *owner;
};

kiv_class *g_power = nullptr;

// Looks the owner up on first need and caches it. A failed lookup isn't remembered, so the next
// click or paint tries again. Attaching lets the owner's notices reach power_notify.
void *getMixerOwner(AudioPower *x)
{
    if (!x->owner) {
        x->owner = lookupOwner(x->c.item);
        if (x->owner)
            object_attach_byptr_register(x, x->owner, S("nobox"));
    }
    return x->owner;
}

// Detaches while the pointer is still known, then clears it. With no owner held it changes
// nothing, so both power_free and the "free" notice can call it.
void forgetOwner(AudioPower *x)
{
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = nullptr;
}

class ToolbarAudioPowerComponent final : public ToolbarControlComponent {
public:
    ToolbarAudioPowerComponent(ToolbarControlHost *item, AudioPower *object, kiv_jcontrol *definition)
        : ToolbarControlComponent(item, object, definition), power_(object)
    {
        if (item)
            icon_ = item->loadImage("audiopower.svg");
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (isPopupMenuClick(e) || e.mods.isAltDown())
            return;
        void *owner = getMixerOwner(power_);
        if (!owner)
            return;
        kiv_method fn = nullptr;
        if (object_getcommand(owner, S("audiopower"), &fn) == 0 && fn) {
            kiv_atom a{}, rv{};
            // A toggle made from an on/off command: started 0 sends 1, any other value sends 0.
            atom_setlong(&a, object_attr_getlong(owner, S("started")) == 0 ? 1 : 0);
            reinterpret_cast<kiv_command_fn>(fn)(owner, S("audiopower"), 1, &a, &rv);
        }
        requestRepaint();
    }

    void paint(juce::Graphics &g) override
    {
        const juce::Colour audio = themeColour("audiocolor"), local = themeColour("local_audiocolor");
        void *owner = getMixerOwner(power_);
        juce::Colour icon;
        if (isEnabled()) {
            // A missing owner looks the same as a stopped one: the off colour, or the inactive
            // colour when the window isn't active.
            if (owner && object_attr_getlong(owner, S("started")))
                icon = localAudio(item_, owner) ? local : audio;
            else
                icon = themeColour(windowActive() ? "toolbar_enabled_off" : "toolbar_disabled_inactive");
        } else {
            icon = getDisabledColour();
        }
        // Recorded before the early return, so power_icon_colour has an answer even when the image
        // couldn't be loaded.
        lastIcon = icon;
        if (!icon_)
            return;
        // Recoloured at each paint, as the state may have changed since: opaque black becomes the
        // state colour, opaque white the background.
        kiv::graphics::SvgColourRemap remap(icon_.get());
        kiv::graphics::jsvg_remap_storecolor(&remap, 0xFF000000u, icon.getARGB());
        kiv::graphics::jsvg_remap_storecolor(&remap, 0xFFFFFFFFu, getBackgroundColour().getARGB());
        std::unique_ptr<juce::Drawable> copy = remap.perform();
        if (copy)
            copy->drawWithin(g, (item_ ? item_->getIconBounds(0, 0) : getLocalBounds()).toFloat(),
                             juce::RectanglePlacement::centred, 1.0f);
    }

    juce::Colour lastIcon;

private:
    AudioPower *power_;
    std::unique_ptr<juce::Drawable> icon_;
};

void *power_new(void *item, void *definition)
{
    auto *x = reinterpret_cast<AudioPower *>(control_alloc(g_power, item, definition));
    if (x)
        x->owner = nullptr;
    return x;
}

void power_free(AudioPower *x)
{
    forgetOwner(x);
}

void *power_createcomponent(AudioPower *x, void *slot)
{
    auto *c = new ToolbarAudioPowerComponent(x->c.item, x, x->c.definition);
    control_store_component(x, c, slot);
    return c;
}

// Notices from senders other than the owner are ignored. "free" drops the pointer so it isn't used
// afterwards; a change of started, whoever caused it, asks for a repaint, which rereads the state.
void *power_notify(AudioPower *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (!x->owner || sender != x->owner)
        return nullptr;
    if (msg == S("free"))
        forgetOwner(x);
    else if (msg == S("attr_modified") && modifiedName(data) == S("started"))
        if (auto *c = dynamic_cast<ToolbarControlComponent *>(x->c.component))
            c->requestRepaint();
    return nullptr;
}

// ---- the meter and volume slider ----

kiv_class *g_meter = nullptr;



void *meterOwner(MeterSlider *x)
{
    if (!x->owner) {
        x->owner = lookupOwner(x->c.item);
        // kept only while attached: "free" from it forgets it
        if (x->owner && object_attach_byptr_register(x, x->owner, S("nobox")) != 0)
            x->owner = nullptr;
    }
    return x->owner;
}

// Builds what is still missing, so it can be called repeatedly: without an owner or a non-empty
// uniquename it returns, and a later call picks up the work. The mixer comes first because the
// gain control is connected through it.
void connectMixer(MeterSlider *x)
{
    void *owner = meterOwner(x);
    if (!owner)
        return;
    kiv_symbol *name = object_attr_getsym(owner, S("uniquename"));
    if (!name || !*name->name)
        return;
    if (!x->mixer)
        x->mixer = object_new_typed(S("nobox"), S("mixer_global"), 0, nullptr);
    if (x->mixer && !x->gaincontrol) {
        char text[1024];
        std::snprintf(text, sizeof text, "%s.OutputGain", name->name);
        kiv_atom a{};
        atom_setsym(&a, gensym(text));
        x->gaincontrol = object_new_typed(S("nobox"), S("mixer_gaincontrol"), 1, &a);
        if (x->gaincontrol) {
            kiv_atom av[5];
            kiv_symbol *s[5] = {name, S("audiooutput"), S("Output"), S("gaincontrol"), gensym(text)};
            for (int i = 0; i < 5; i++)
                atom_setsym(&av[i], s[i]);
            object_method_typed(x->mixer, S("patcher"), 5, av, nullptr);
            // Attached so that meter_notify hears of gain changes made elsewhere.
            object_attach_byptr_register(x, x->gaincontrol, S("nobox"));
        }
    }
    if (x->mixer && !x->meter) {
        x->meter = object_new_typed(S("nobox"), S("mixer_audiometer"), 0, nullptr);
        if (x->meter) {
            kiv_atom av[3];
            kiv_symbol *s[3] = {name, S("audiooutput"), S("Output")};
            for (int i = 0; i < 3; i++)
                atom_setsym(&av[i], s[i]);
            object_method_typed(x->meter, S("patcher"), 3, av, nullptr);
        }
    }
}

double getGain(MeterSlider *x)
{
    return x->gaincontrol ? object_attr_getfloat(x->gaincontrol, S("gain")) : 0.0;
}

void setGain(MeterSlider *x, double g)
{
    if (x->gaincontrol)
        object_attr_setfloat(x->gaincontrol, S("gain"), g);
}

} // namespace

class ToolbarMeterSliderComponent final : public ToolbarControlComponent, public juce::Timer {
public:
    ToolbarMeterSliderComponent(ToolbarControlHost *item, void *object, kiv_jcontrol *definition, MeterSlider *slider)
        : ToolbarControlComponent(item, object, definition), slider_(slider)
    {
        if (isEnabled()) {
            updateFromGain();
            // About 30 ticks a second. A control created disabled has no timer until
            // enablementChanged starts it.
            startTimer(33);
        }
        requestRepaint();
    }

    ~ToolbarMeterSliderComponent() override { stopTimer(); }

    // The inverse of the curve in press: gain 1 gives 100. Connecting first lets a gain control
    // that couldn't be made earlier appear now.
    void updateFromGain()
    {
        connectMixer(slider_);
        const double g = getGain(slider_);
        const double p = 100.0 * std::pow(g, 1.0 / kiv_levelmeter_exponent);
        // Limited before the cast, since converting a double outside the range of int is
        // undefined; a result that isn't finite becomes 127.
        setValue(std::isfinite(p) ? int(juce::jlimit(-1.0, 128.0, std::trunc(p))) : 127);
    }

    void enablementChanged() override
    {
        if (isEnabled()) {
            updateFromGain();
            startTimer(33);
        }
        requestRepaint();
    }

    void timerCallback() override { tick(); }

    void tick()
    {
        if (!slider_->meter)
            return;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        object_attr_getvalueof(slider_->meter, S("peakvalue"), &ac, &av);
        bool changed = false;
        for (int i = 0; i < 2; i++) {
            // A channel the meter doesn't report counts as -200 dB, so with one value the second
            // bar falls to its silent level.
            const double d = i < ac ? atom_getfloat(&av[i]) : -200.0;
            const int level = meterLevel(d);
            // Compared as whole levels, so peak changes too small to move a bar cause no repaint.
            if (level != levels[i]) {
                levels[i] = level;
                changed = true;
            }
        }
        if (av)
            sysmem_freeptr(av);
        if (changed)
            requestRepaint();
    }

    void press(const juce::MouseEvent &e)
    {
        if (isPopupMenuClick(e) || !isEnabled())
            return;
        int p;
        if (e.getNumberOfClicks() >= 2 || e.mods.isAltDown()) {
            // Position 100 is gain 1, as 100 / 100 raised to any exponent is 1: a double-click or
            // alt-click resets to unity.
            p = 100;
        } else {
            p = sliderPosition(e.position.y, getHeight());
            if (p < 0)
                return;
        }
        setValue(p);
        setGain(slider_, std::pow(value_ / 100.0, kiv_levelmeter_exponent));
    }

    void mouseDown(const juce::MouseEvent &e) override { press(e); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        if (!e.mods.isRightButtonDown())
            press(e);
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        if (!e.mods.isRightButtonDown())
            press(e);
    }

    void paint(juce::Graphics &g) override
    {
        const int w = getWidth(), h = getHeight();
        // Rounded down to whole 4-pixel segments: height 30 gives 28, so 7 segments.
        const int ch = (h / 4) * 4;
        const juce::Rectangle<int> cols[2] = {{int(w / 2.0 - 9), 0, 7, ch}, {int(w / 2.0 + 2), 0, 7, ch}};
        g.setColour(getDisabledColour());
        for (const auto &r : cols)
            g.fillRect(r);
        juce::Colour c = themeColour(localAudio(item_, slider_->owner) ? "local_audiocolor" : "audiocolor");
        auto brighten = [](juce::Colour k) {
            // Closes part of the distance to 255, so a channel can't overflow: 0 becomes 100 and
            // 255 stays 255.
            auto up = [](juce::uint8 v) { return juce::uint8(255.0 - (255.0 - v) / 1.65); };
            return juce::Colour(up(k.getRed()), up(k.getGreen()), up(k.getBlue()), k.getAlpha());
        };
        juce::Colour hot = brighten(c);
        if (!isEnabled()) {
            auto grey = [](juce::Colour k) {
                k = k.withSaturation(0.0f);
                auto dn = [](juce::uint8 v) { return juce::uint8(v / 1.4); };
                return juce::Colour(dn(k.getRed()), dn(k.getGreen()), dn(k.getBlue()), k.getAlpha());
            };
            c = grey(c);
            hot = grey(hot);
        }
        const int n = ch / 4;
        const juce::Colour bg = getBackgroundColour();
        for (int i = 0; i < 2; i++) {
            const juce::Rectangle<int> &r = cols[i];
            // The y of level 100, which is 0 dB. With ch 100 it is 21.26: segments from y 24 down
            // get a 1-pixel gap and the normal colour, those at 0 to 20 are solid and hot.
            const double t0 = r.getBottom() - ch * 100.0 / 127.0;
            // Level 64 with ch 100 gives 100 - int(50.39) = 50, so segments starting at 52 or
            // lower down light up; level 0 gives 100, past the last segment at 96.
            const int litFrom = ch - int(levels[i] * double(ch) / 127.0);
            for (int s = 0; s < n; s++) {
                const int ys = r.getY() + 4 * s;
                int top = ys, height = 4;
                if (ys > t0) {
                    g.setColour(bg);
                    g.fillRect(r.getX(), ys, r.getWidth(), 1);
                    top = ys + 1;
                    height = 3;
                }
                if (ys >= litFrom) {
                    g.setColour(ys <= t0 ? hot : c);
                    g.fillRect(r.getX(), top, r.getWidth(), height);
                }
            }
        }
        if (slider_->owner) {
            // Mirrors sliderPosition with its 8-pixel margins: at height 100, value 127 sits at 8
            // and value 0 at 92.
            const int yk = int((h - 16) / 127.0 * (127 - value_) + 8);
            const int xk = int(w / 2.0);
            g.setColour(juce::Colours::black.withAlpha(0.2f));
            g.fillEllipse(float(xk - 3), float(yk - 3), 10.0f, 10.0f);
            g.setColour(themeColour(windowActive() && isEnabled() ? "toolbar_enabled_off" : "toolbar_disabled_inactive"));
            g.fillEllipse(float(xk - 5), float(yk - 5), 10.0f, 10.0f);
        }
    }

    int levels[2] = {0, 0};

private:
    MeterSlider *slider_;
};

namespace {

void *meter_new(void *item, void *definition)
{
    auto *x = reinterpret_cast<MeterSlider *>(control_alloc(g_meter, item, definition));
    if (!x)
        return nullptr;
    // connectMixer creates what is null and meter_free releases what isn't, so all four have to
    // start null.
    x->owner = x->mixer = x->gaincontrol = x->meter = nullptr;
    return x;
}

// The owner is detached but not freed, while the three objects created here are freed. The gain
// control is detached first, so that its end sends no notice to an object being torn down; the
// mixer it was connected through goes last.
void meter_free(MeterSlider *x)
{
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = nullptr;
    if (x->gaincontrol) {
        object_detach_byptr(x, x->gaincontrol);
        object_free(x->gaincontrol);
    }
    if (x->meter)
        object_free(x->meter);
    if (x->mixer)
        object_free(x->mixer);
}

void *meter_createcomponent(MeterSlider *x, void *slot)
{
    auto *c = new ToolbarMeterSliderComponent(x->c.item, x, x->c.definition, x);
    control_store_component(x, c, slot);
    return c;
}

// The owner's notices end in the first branch; after its "free", the next meterOwner call looks
// for an owner again. A changed gain from another sender moves the knob.
void *meter_notify(MeterSlider *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (x->owner && sender == x->owner) {
        if (msg == S("free")) {
            object_detach_byptr(x, x->owner);
            x->owner = nullptr;
        }
        return nullptr;
    }
    if (msg == S("attr_modified") && modifiedName(data) == S("gain"))
        if (auto *c = dynamic_cast<ToolbarMeterSliderComponent *>(x->c.component))
            c->updateFromGain();
    return nullptr;
}

} // namespace

void meter_tick(juce::Component *c)
{
    if (auto *m = dynamic_cast<ToolbarMeterSliderComponent *>(c))
        m->tick();
}

int meter_level(juce::Component *c, int channel)
{
    auto *m = dynamic_cast<ToolbarMeterSliderComponent *>(c);
    return m && channel >= 0 && channel < 2 ? m->levels[channel] : -1;
}

juce::Colour power_icon_colour(juce::Component *c)
{
    auto *p = dynamic_cast<ToolbarAudioPowerComponent *>(c);
    return p ? p->lastIcon : juce::Colour();
}

} // namespace kiv::toolbar

using namespace kiv::toolbar;

// A second call returns at once. g_power is what power_new allocates from, so this has to run
// before a switch can be made.
extern "C" KIV_EXPORT kiv_err toolbaraudiopower_classinit(void)
{
    if (g_power)
        return 0;
    kiv_class *c = control_class_new("toolbaraudiopower", kmeth(power_new), kmeth(power_free), sizeof(AudioPower),
                                     {{"notify", kmeth(power_notify)}, {"createcomponent", kmeth(power_createcomponent)}});
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_register(gensym("nobox"), c);
    g_power = c;
    return 0;
}

extern "C" KIV_EXPORT kiv_err toolbarmeterslider_classinit(void)
{
    if (g_meter)
        return 0;
    kiv_class *c = control_class_new("toolbarmeterslider", kmeth(meter_new), kmeth(meter_free), sizeof(MeterSlider),
                                     {{"notify", kmeth(meter_notify)}, {"createcomponent", kmeth(meter_createcomponent)}});
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_register(gensym("nobox"), c);
    g_meter = c;
    return 0;
}

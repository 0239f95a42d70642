// The signal probe listener of the editing surface (SignalProbeListener.h).
#include "patcherview/SignalProbeListener.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>

#include "patcherview/surface_seams.h"

#include <algorithm>

// Whether a cord is fed by an outlet of that type (the cord room's).
extern "C" kiv_atom_long jpatchline_isfedby(void *l, kiv_symbol *type);

namespace {

// The most channel rows one bubble shows; with more channels the bubble pages through them.
constexpr int kMaxRows = 16;

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// Read afresh on each call, so switching the preference takes effect during a hover.
bool probing_on()
{
    return preferences_getlong(sym("probeenable")) != 0;
}

} // namespace

SignalProbePatcherComponentListener::~SignalProbePatcherComponentListener()
{
    stopTimer();
    dismiss();
}

// Takes the bubble down, if there is one. The key listener has to come off before the bubble
// deletes itself, or the key target would later call a deleted listener. The target may be gone
// already, which its safe pointer shows.
void SignalProbePatcherComponentListener::dismiss()
{
    if (auto *b = bubble.getComponent()) {
        bubble = nullptr;
        if (auto *k = keyTarget.getComponent())
            k->removeKeyListener(b);
        b->fadeOutAndDelete();
    }
}

// Chooses by the kind of cord: a message cord is asked for its value, a signal cord gets a bubble,
// and no cord under the mouse means nothing to do.
void SignalProbePatcherComponentListener::cordHoverBegan(PatcherComponent &view)
{
    auto *c = dynamic_cast<PatchlineComponent *>(view.hoverTarget);
    void *l = c ? c->getObject() : nullptr;
    if (!l)
        return;
    const bool multi = jpatchline_isfedby(l, sym("multichannelsignal")) != 0;
    if (view.isLocked() && multi)
        c->updateInfoBadge(true);
    if (!multi && !jpatchline_isfedby(l, sym("signal"))) {
        // a message cord: its value is asked for, no bubble shown
        kiv_atom_long index = -1;
        // Tells cordHoverEnded to send endprobe although there is no bubble.
        valueProbe = true;
        bubble = nullptr;
        object_method(l, sym("startprobe"), &index);
        // An index still at -1 means the cord started no probe.
        if (index == -1)
            return;
        // the cord answers one value (its own form of the call)
        double value = 0;
        object_method(l, sym("getprobevalue"), reinterpret_cast<void *>(index), &value, nullptr);
        probedCord = c;
        return;
    }
    kiv_atom_long n = 0;
    // With probing off the cord is not asked, n stays 0 and no bubble is made.
    if (probing_on())
        object_method(l, sym("startprobe"), &n);
    if (n <= 0)
        return;
    probedCord = c;
    dismiss();
    // The bubble is not owned here: it is deleted through fadeOutAndDelete, and the safe pointer
    // turns null if it goes earlier.
    auto *b = new SignalBubbleComponent;
    bubble = b;
    // A cord with 40 channels gives 16 rows and a channel count of 40. Both must be set before
    // activateVisualizers, which works out the active channels from them.
    b->visibleRows = int(std::min<kiv_atom_long>(n, kMaxRows));
    b->channelCount = int(std::min<kiv_atom_long>(n, 1 << 20));
    b->firstRow = 0;
    b->activateVisualizers();
    b->setFadeTimes(250, 250);
    b->setCornerSize(6.0f);
    b->setMargins(7, 7);
    b->setMinimumWidth(90);
    kiv::patcherview::desktop_overlays().showBubble(*b);
    int x = 0, y = 0;
    kiv::patcherview::input_state().pointer(&x, &y);
    // The area to point at is 8 by 8 around the mouse: a pointer at (100, 200) gives (96, 196, 8,
    // 8).
    b->setPositionNearPoint(x, y, {x - 4, y - 4, 8, 8});
    b->fadeIn();
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    // The component is remembered because the focus may move before dismiss has to take the
    // listener off again.
    keyTarget = focused ? focused : static_cast<juce::Component *>(&view);
    keyTarget->addKeyListener(b);
    startTimer(100);
}

void SignalProbePatcherComponentListener::timerCallback()
{
    // With probing switched off the bubble stops being refreshed, but stays until the hover ends.
    if (probing_on())
        if (auto *b = bubble.getComponent())
            b->repaint();
}

void SignalProbePatcherComponentListener::cordHoverEnded(PatcherComponent &view)
{
    stopTimer();
    PatchlineComponent *probed = probedCord.getComponent();
    // If probing was switched off during the hover, the cord is told to leave the probe, and
    // repainted if it answers with a nonzero value.
    if (!probing_on() && probed && probed->getObject()) {
        kiv_atom_long r = 0;
        object_method(probed->getObject(), sym("exitprobe"), &r);
        if (r)
            probed->repaint();
    }
    if (bubble || valueProbe) {
        if (probed && probed->getObject())
            object_method(probed->getObject(), sym("endprobe"));
        dismiss();
    }
    // The badge is taken from the view's present hover target, which need not be the probed cord.
    auto *h = dynamic_cast<PatchlineComponent *>(view.hoverTarget);
    if (h && view.isLocked() && h->getObject() && jpatchline_isfedby(h->getObject(), sym("multichannelsignal")))
        h->updateInfoBadge(false);
    // Cleared last, as the messages above still need the cord.
    probedCord = nullptr;
}

// When the probed cord's component is removed, the hover is ended while the cord can still receive
// its closing messages. Other cords are ignored.
void SignalProbePatcherComponentListener::cordComponentRemoved(PatcherComponent &view, PatchlineComponent &c)
{
    if (&c == probedCord.getComponent()) {
        cordHoverEnded(view);
        probedCord = nullptr;
    }
}

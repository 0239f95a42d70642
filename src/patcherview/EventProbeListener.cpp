// The event probe listener of the editing surface (EventProbeListener.h).
#include "patcherview/EventProbeListener.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcherview/surface_seams.h"
#include "settings/translated.h"

#include <algorithm>

// Whether a cord is fed by an outlet of that type (the cord room's).
extern "C" kiv_atom_long jpatchline_isfedby(void *l, kiv_symbol *type);

namespace {

// Shows the last message of the cord under the mouse in a bubble. A hover starts a short delay;
// when it ends, timerCallback() reads the message, turns the cord's probing on and opens the
// bubble. Later reports from that cord replace the text in the same bubble, and the end of the
// hover or the cord's removal turns probing off and fades the bubble out. probedCord and bubble
// link these steps, and both become null by themselves if their component is deleted.
kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

bool alt_held()
{
    return kiv::patcherview::input_state().modifiers().isAltDown();
}

} // namespace

EventProbePatcherComponentListener::EventProbePatcherComponentListener(PatcherComponent *owner) : owner(owner)
{
    // The namespace is read once, here. Without a patcher or the attribute it stays null, which
    // cordHoverBegan() treats as not probing.
    if (owner && owner->patcher) {
        static kiv_symbol *const classnamespace = sym("classnamespace");
        if (object_attr_get(owner->patcher, classnamespace))
            namespaceSymbol = object_attr_getsym(owner->patcher, classnamespace);
    }
}

EventProbePatcherComponentListener::~EventProbePatcherComponentListener()
{
    dismiss();
    stopTimer();
}

void EventProbePatcherComponentListener::dismiss()
{
    if (auto *b = bubble.getComponent()) {
        // Cleared before the fade, so that a report arriving meanwhile finds no bubble and leaves
        // the closing one alone. The bubble deletes itself afterwards.
        bubble = nullptr;
        b->fadeOutAndDelete();
    }
}

void EventProbePatcherComponentListener::cordHoverBegan(PatcherComponent &view)
{
    if (!preferences_getlong(sym("eventprobing")))
        return;
    auto *c = dynamic_cast<PatchlineComponent *>(view.hoverTarget);
    void *l = c ? c->getObject() : nullptr;
    if (!l || namespaceSymbol != sym("box"))
        return;
    if (jpatchline_isfedby(l, sym("signal")) || jpatchline_isfedby(l, sym("multichannelsignal")) ||
        jpatchline_isfedby(l, sym("trq_matrix")))
        return;
    // A new cord waits 100 ms, so that sweeping the mouse across cords opens nothing. The cord
    // already being probed is shown again at once.
    if (c != probedCord.getComponent()) {
        probedCord = c;
        startTimer(100);
    } else {
        timerCallback();
    }
}

void EventProbePatcherComponentListener::timerCallback()
{
    PatchlineComponent *c = probedCord.getComponent();
    void *l = c ? c->getObject() : nullptr;
    if (!l)
        return;
    // The toolkit's timer repeats, so it is stopped to make this a single delay.
    stopTimer();
    std::string text;
    probeText(l, text);
    object_method(l, sym("eventprobe_start"));
    dismiss();
    auto *m = new kiv::graphics::MyBubbleMessageComponent;
    bubble = m;
    m->setFadeTimes(250, 250);
    m->setCornerSize(6.0f);
    m->setMargins(7, 7);
    m->setMinimumWidth(20);
    kiv::patcherview::desktop_overlays().showBubble(*m);
    int x = 0, y = 0;
    kiv::patcherview::input_state().pointer(&x, &y);
    // An 8 by 8 square centred on the pointer for the bubble to point at: a pointer at (200, 100)
    // gives (196, 96, 8, 8).
    target = {x - 4, y - 4, 8, 8};
    m->setMessage(juce::String::fromUTF8(text.c_str()));
    m->setPosition(target);
    m->fadeIn();
    m->flash();
    if (alt_held())
        postToConsole(text, l);
}

void EventProbePatcherComponentListener::probeText(void *cord, std::string &text)
{
    kiv_symbol *sel = nullptr;
    kiv_atom shown[kShownAtoms];
    kiv_atom_long count = kShownAtoms;
    kiv_atom *av = shown;
    // count goes in as the room in shown and comes back as the number of atoms. The callee may
    // point av at its own block, and a non-zero result means there was more than fits.
    const bool more = object_method(cord, sym("eventprobe_getdata"), &sel, &count, &av) != nullptr;
    if (!sel) {
        text = string_from_translated_symbol("no data").toStdString();
        if (av && av != shown)
            sysmem_freeptr(av);
        return;
    }
    text.clear();
    const kiv_atom_long n = std::clamp<kiv_atom_long>(count, 0, kShownAtoms);
    // Plain numbers and lists go without their selector: "int 5" shows as "5", while "set 5" stays
    // "set 5".
    if (sel != sym("int") && sel != sym("float") && sel != sym("list")) {
        text = sel->name;
        if (n > 0)
            text += " ";
    }
    if (n > 0 && av) {
        char *t = nullptr;
        kiv_atom_long size = 0;
        if (atom_gettext(n, av, &size, &t, KIV_GETTEXT_FLOAT_2 | KIV_GETTEXT_SYM_RAW) == 0 && t)
            text += t;
        sysmem_freeptr(t);
    }
    // a callee that made its own array anyway: its block goes back here
    if (av && av != shown)
        sysmem_freeptr(av);
    if (more)
        text += " ...";
}

void EventProbePatcherComponentListener::postToConsole(const std::string &text, void *cord)
{
    // The line is posted for the object in the cord's first box, or for the box itself when it
    // holds none.
    void *box = jpatchline_get_box1(cord);
    void *ob = box ? jbox_get_object(box) : nullptr;
    object_post(ob ? ob : box, "%s", text.c_str());
}

void EventProbePatcherComponentListener::watchpointMessage(PatcherComponent &, PatchlineComponent &c)
{
    auto *m = bubble.getComponent();
    if (!m || &c != probedCord.getComponent() || !c.getObject())
        return;
    std::string text;
    probeText(c.getObject(), text);
    // A list without atoms gives no text; the bubble then keeps what it showed before.
    if (text.empty())
        return;
    m->setMessage(juce::String::fromUTF8(text.c_str()));
    m->toFront(false);
    m->repaint();
    m->flash();
    if (alt_held())
        postToConsole(text, c.getObject());
}

void EventProbePatcherComponentListener::cordHoverEnded(PatcherComponent &)
{
    stopTimer();
    // Probing is stopped while probedCord is still set, since the cord is reached through it.
    if (PatchlineComponent *c = probedCord.getComponent())
        if (void *l = c->getObject())
            object_method(l, sym("eventprobe_stop"));
    dismiss();
    probedCord = nullptr;
}

void EventProbePatcherComponentListener::cordComponentRemoved(PatcherComponent &view, PatchlineComponent &c)
{
    if (&c == probedCord.getComponent())
        cordHoverEnded(view);
}

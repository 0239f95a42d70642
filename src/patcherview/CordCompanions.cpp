// The cord's badges, its message dot and its watchpoint bubble, and the
// companions object that makes them (see CordCompanions.h).
#include "patcherview/CordCompanions.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/colours/jrgba_shared.h"
#include "patcher/cords/cord_paint.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/PatchlineHandleComponent.h"
#include "patcherview/surface_seams.h"
#include "ui/floating/clue.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// Returns an attribute's values as a plain vector. The atoms start as null, so the call supplies
// the array, and it is freed here even when the call reports an error. A null object or an
// unreadable attribute gives an empty vector.
std::vector<kiv_atom_long> long_values(void *ob, const char *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom_long> v;
    if (ob && object_attr_getvalueof(ob, sym(attr), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            v.push_back(atom_getlong(av + i));
    if (av)
        sysmem_freeptr(av);
    return v;
}

// The cord's watchpoint as its record keeps it: false without one.
bool watchpoint_of(void *cord, long *id, long *flags)
{
    const std::vector<kiv_atom_long> v = long_values(cord, "wiretap_info");
    // Two zeros are ambiguous, so they count as a watchpoint only if the cord also has a "wiretap"
    // object: {0, 1} is watchpoint 0 with flags 1, while {0, 0} without that object is none. On
    // false, id and flags stay untouched, so callers set them first.
    if (v.size() < 2 || (v[0] == 0 && v[1] == 0 && !object_attr_getobj(cord, sym("wiretap"))))
        return false;
    *id = long(v[0]);
    *flags = long(v[1]);
    return true;
}

// The four badge colours, read again by each badge made.
juce::Colour g_colours[4] = {juce::Colour(0xFF3BB699), juce::Colour(0xFFE0463C), juce::Colour(0xFF3C8CE0),
                             juce::Colour(0xFF8C8C8C)};

// The order of the names must match g_colours, which painting indexes with CordBadgeLook's fill
// values. The array is shared, so making one badge also changes the colours the existing badges
// use at their next paint.
void read_colours()
{
    const char *names[4] = {"patchline_badge_monitor", "patchline_badge_break", "patchline_badge_post",
                            "patchline_badge_disabled"};
    for (int i = 0; i < 4; i++) {
        kiv_uint32 packed = 0;
        // A colour that can't be found keeps its last value, at first the built-in one.
        if (jcolor_getpackedcolour(sym(names[i]), &packed))
            g_colours[i] = juce::Colour(packed);
    }
}

// A view that is not a PatcherComponent counts as unlocked.
bool view_locked(PatchlineComponent *cord)
{
    auto *pc = dynamic_cast<PatcherComponent *>(cord->view());
    return pc && pc->isLocked();
}

// One switch for every cord. Setting it repaints nothing; badges read it when they paint.
bool g_tracing = false;

// The cord's outline path as a toolkit path (built first when missing).
juce::Path outline_of(void *cord)
{
    juce::Path out;
    auto *l = static_cast<kiv_jpatchline *>(cord);
    if (!l->path)
        jpatchline_updatepath(cord);
    kiv_jpathelem *e = nullptr;
    // If the path is still missing after the update, the count is 0 and the caller gets an empty
    // path.
    const kiv_int32 n = l->path ? jgraphics_path_getpathelems(static_cast<kiv_jpath *>(l->path), &e) : 0;
    for (kiv_int32 i = 0; i < n; i++)
        add_pathelem(out, e[i]);
    if (e)
        sysmem_freeptr(e);
    return out;
}

// Centres the text in the size by size square at the origin, not in the whole component, which is
// 2 units larger for the watchpoint badge. That keeps the label in the middle of the disc.
void draw_label(juce::Graphics &g, const std::string &label, float height, float size, juce::Colour c)
{
    g.setColour(c);
    g.setFont(juce::Font("Arial", height, juce::Font::bold));
    g.drawText(juce::String::fromUTF8(label.c_str()), juce::Rectangle<float>(0, 0, size, size),
               juce::Justification::centred, false);
}

class Companions final : public PatchlineCompanions {
public:
    std::unique_ptr<juce::Component> makeHandle(PatchlineComponent &cord, int point) override
    {
        if (auto *pc = dynamic_cast<PatcherComponent *>(cord.view()))
            return std::make_unique<PatchlineHandleComponent>(pc, &cord, point);
        // Without a PatcherComponent the caller still gets a component, an inert one that lets
        // clicks through, so the result is never null.
        auto c = std::make_unique<juce::Component>();
        c->setSize(8, 8);
        c->setInterceptsMouseClicks(false, false);
        return c;
    }
    std::unique_ptr<juce::Component> makeBadge(PatchlineComponent &cord) override
    {
        return std::make_unique<PatchlineBadgeComponent>(cord);
    }
    std::unique_ptr<juce::Component> makeInfoBadge(PatchlineComponent &cord) override
    {
        return std::make_unique<PatchlineInfoBadgeComponent>(cord);
    }
    juce::Component *makeWatchpointBubble(PatchlineComponent &cord) override
    {
        // A bare pointer, since the bubble can delete itself in updateText; an owning pointer on
        // top of that would free it twice.
        return new WatchpointDisplayComponent(cord);
    }
    std::unique_ptr<juce::Component> makeMessageAnimation(PatchlineComponent &cord, juce::Component *badge) override
    {
        // A badge of another type, or none, becomes null here, and the dot then uses half the
        // cord's length as its middle.
        return std::make_unique<PatchlineMessageAnimation>(cord, dynamic_cast<PatchlineBadgeComponent *>(badge));
    }
    void startAnimation(juce::Component &a) override
    {
        if (auto *m = dynamic_cast<PatchlineMessageAnimation *>(&a))
            m->animateToMiddle();
    }
    // The dot does not vanish at once: it runs on from the middle to the cord's end, and only then
    // has the cord drop it.
    void stopAnimation(juce::Component &a) override
    {
        if (auto *m = dynamic_cast<PatchlineMessageAnimation *>(&a))
            m->animateToEnd();
    }
    void showBubble(juce::Component &bubble) override
    {
        // This may delete the bubble, so the reference can be dead once the call returns.
        if (auto *w = dynamic_cast<WatchpointDisplayComponent *>(&bubble))
            w->updateText();
    }
    void place(juce::Component &c) override
    {
        if (auto *z = dynamic_cast<ZoomableComponent *>(&c))
            z->updateTransform();
    }
    void badgeGotMessage(juce::Component &, double) override {}
};

} // namespace

// ---- the look of a badge ----

CordBadgeLook cord_badge_look(bool disabled, bool hasWatch, long id, long flags, bool tracing, bool locked,
                              bool hidden)
{
    CordBadgeLook k;
    k.alpha = tracing ? 1.0f : 0.4f;
    // In a locked view a hidden cord shows no badge at all, and without tracing only a disabled
    // cord keeps its badge. The early return leaves the label and fill at their defaults, so
    // callers must test drawn first.
    if ((hidden && locked) || (!tracing && locked && !disabled)) {
        k.drawn = false;
        return k;
    }
    // Flags passed without a watchpoint are ignored, which leads to the Disabled fill unless the
    // cord itself is disabled.
    if (!hasWatch)
        flags = 0;
    // The disabled mark wins over the number, and an id of -1 leaves the label empty.
    if (disabled)
        k.label.push_back('x');
    else if (hasWatch && id != -1)
        k.label = std::to_string(id);
    k.fontHeight = k.label.size() <= 1 ? 14.0f : 12.0f;
    // The order of the tests decides the fill. Flags 3 exactly gives the Monitor disc with a Break
    // centre; otherwise bit 2 is tested before bit 1, and bit 4 counts only with bit 1. So 1 is
    // Monitor, 2 and 6 are Break, 5 is Post and 0 is Disabled.
    if (!disabled && flags == 3) {
        k.twoColour = true;
        k.fill = CordBadgeLook::Monitor;
    } else if (disabled || (flags & 2)) {
        k.fill = CordBadgeLook::Break;
    } else if (!(flags & 1)) {
        k.fill = CordBadgeLook::Disabled;
    } else if (!(flags & 4)) {
        k.fill = CordBadgeLook::Monitor;
    } else {
        k.fill = CordBadgeLook::Post;
    }
    k.whiteText = flags != 0 || disabled;
    return k;
}

float cord_infobadge_font(size_t n)
{
    // Longer labels get smaller type to fit the same square: "8" is drawn at 14, "16" at 12 and
    // "128" at 10.
    return n <= 1 ? 14.0f : n == 2 ? 12.0f : 10.0f;
}

bool cord_badge_tracing()
{
    return g_tracing;
}

void cord_badge_set_tracing(bool on)
{
    g_tracing = on;
}

// ---- the watchpoint badge ----

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent &c)
    : ZoomableComponent(c.zoomState()), cord(&c)
{
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    // The component keeps only a pointer to this member, which is why the destructor clears it.
    setComponentEffect(&shadow);
    // The destructor unregisters through the same pointer, so the cord must outlive its badge.
    cord->addChangeListener(this);
    setInterceptsMouseClicks(false, false);
    read_colours();
}

PatchlineBadgeComponent::~PatchlineBadgeComponent()
{
    cord->removeChangeListener(this);
    setComponentEffect(nullptr);
}

// Centres the badge on the midpoint of the cord's longest segment. As a side effect it also stores
// the badge's distance along the cord.
void PatchlineBadgeComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cord->getLongestSegment(&x1, &y1, &x2, &y2);
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    *x = cx - size / 2;
    *y = cy - size / 2;
    *width = *height = size + 2;
    juce::Point<float> near;
    // The result is a length along the path, not a coordinate: on a straight cord from (0, 0) to
    // (0, 100) the centre is (0, 50) and the distance 50.
    along_ = outline_of(cord->getObject()).getNearestPoint({float(cx), float(cy)}, near, {}, 0.6f);
}

void PatchlineBadgeComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    updateTransform();
}

void PatchlineBadgeComponent::mouseEnter(const juce::MouseEvent &)
{
    auto *pc = dynamic_cast<PatcherComponent *>(cord->view());
    // Hovering does nothing in a locked view or while two or more cords are selected.
    if (!pc || pc->isLocked() || pc->selectedCords.getNumSelected() >= 2)
        return;
    cord->setMouseOver(true);
    long id = 0, flags = 0;
    if (!watchpoint_of(cord->getObject(), &id, &flags))
        return;
    // The narrower tests come first: 5 contains bit 1, so testing that bit earlier would turn
    // "print" into "monitor". Flags 2 picks its text by whether tracing is on.
    const char *item = flags == 3                  ? "monitor_break"
                       : (flags & 5) == 5          ? "print"
                       : (flags & 1)               ? "monitor"
                       : (flags & 2)               ? (cord_badge_tracing() ? "break_enabled" : "break_disabled")
                                                   : "disabled";
    std::string headline, text;
    if (kiv::floating::clue_lookup(sym("patchline_badge"), sym(item), headline, text))
        kiv::patcherview::desktop_overlays().clueText(0, headline.c_str(), text.c_str());
}

void PatchlineBadgeComponent::mouseExit(const juce::MouseEvent &)
{
    auto *pc = dynamic_cast<PatcherComponent *>(cord->view());
    // If the pointer has moved from the badge onto the cord itself, the cord keeps its hover
    // state.
    if (!pc || pc->hoverTarget != cord)
        cord->setMouseOver(false);
    kiv::patcherview::desktop_overlays().clueText(-1, "", "");
}

void PatchlineBadgeComponent::mouseDown(const juce::MouseEvent &)
{
    auto *pc = dynamic_cast<PatcherComponent *>(cord->view());
    // With several cords selected a click leaves the selection as it is instead of reducing it to
    // this cord.
    if (pc && !pc->isLocked() && pc->selectedCords.getNumSelected() < 2)
        pc->selectedCords.selectOnly(cord);
}

void PatchlineBadgeComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    void *l = cord->getObject();
    long id = -1, flags = 0;
    const bool watched = watchpoint_of(l, &id, &flags);
    // Everything is read from the cord again at each paint, so the badge holds no copy that could
    // go stale.
    const CordBadgeLook k = cord_badge_look(object_attr_getlong(l, sym("disabled")) != 0, watched, id, flags,
                                            cord_badge_tracing(), view_locked(cord),
                                            object_attr_getlong(l, sym("hidden")) != 0);
    if (!k.drawn)
        return;
    g.setColour(g_colours[k.fill].withMultipliedAlpha(k.alpha));
    g.fillEllipse(0, 0, size, size);
    if (k.twoColour) {
        g.setColour(g_colours[CordBadgeLook::Break].withMultipliedAlpha(k.alpha));
        // The inner disc is 60 percent as wide and concentric: at a size of 20 it starts at 4 and
        // is 12 across.
        g.fillEllipse(0.2f * size, 0.2f * size, 0.6f * size, 0.6f * size);
    }
    draw_label(g, k.label, k.fontHeight, size,
               (k.whiteText ? juce::Colours::white : juce::Colour(0xFF555555)).withMultipliedAlpha(k.alpha));
}

// ---- the channel badge ----

void PatchlineInfoBadgeComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    void *l = cord->getObject();
    if (object_attr_getlong(l, sym("hidden")) && view_locked(cord))
        return;
    const std::vector<kiv_atom_long> channels = long_values(l, "channels");
    // Only the first value is shown; a cord with no channel values gets a badge without text.
    const std::string label = channels.empty() ? "" : std::to_string(channels[0]);
    double c[4] = {0, 0, 0, 1};
    const kiv_atom_long n = object_attr_getdouble_array(l, sym("paintcolor"), 4, c);
    // A colour given as three values has no alpha, so it is drawn opaque. The initial values make
    // it opaque black if the attribute yields nothing.
    if (n == 3)
        c[3] = 1.0;
    const juce::Colour fill = juce::Colour::fromFloatRGBA(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
    g.setColour(fill.darker(0.2f));
    g.fillRoundedRectangle(0, 0, size, size, 4.0f);
    draw_label(g, label, cord_infobadge_font(label.size()), size, juce::Colours::white);
}

// ---- the message dot ----

PatchlineMessageAnimation::PatchlineMessageAnimation(PatchlineComponent &c, PatchlineBadgeComponent *b)
    : ZoomableComponent(c.zoomState()), cord(&c), badge(b)
{
    cord->addChangeListener(this);
    setInterceptsMouseClicks(false, false);
}

PatchlineMessageAnimation::~PatchlineMessageAnimation()
{
    cord->removeChangeListener(this);
    stopTimer();
}

// The dot moves along this copy of the outline, so it has to be taken before any length or
// position is worked out.
void PatchlineMessageAnimation::copyPath()
{
    path = outline_of(cord->getObject());
}

// The stopping point is where the badge sits or, without a badge, half the copied path: 100 on a
// cord 200 long.
float PatchlineMessageAnimation::middle() const
{
    return badge ? badge->positionAlongCord() : path.getLength() / 2;
}

// Starts a loop: the dot runs from the cord's start to the middle, rests there for holdTime, then
// starts over until animateToEnd takes over or the dot is deleted.
void PatchlineMessageAnimation::animateToMiddle()
{
    copyPath();
    from = 0;
    to = middle();
    startTime = kiv::patcherview::input_state().milliseconds();
    position = from;
    repeating = true;
    restartPending = false;
    // The interval is kept at 1 ms or more, even if frameInterval is 0.
    startTimer(int(std::max<juce::uint32>(frameInterval, 1)));
}

void PatchlineMessageAnimation::animateToEnd()
{
    copyPath();
    from = middle();
    to = path.getLength();
    startTime = kiv::patcherview::input_state().milliseconds();
    position = from;
    repeating = false;
    restartPending = false;
    startTimer(int(std::max<juce::uint32>(frameInterval, 1)));
}

void PatchlineMessageAnimation::timerCallback()
{
    const juce::uint32 now = kiv::patcherview::input_state().milliseconds();
    // Unsigned subtraction stays right when the millisecond counter wraps: a start of 0xFFFFFFF0
    // and a now of 0x10 give 32.
    juce::uint32 elapsed = now - startTime;
    // This tick ends the rest at the middle. The timer was running at holdTime, so it has to be
    // set back to the frame interval.
    if (restartPending) {
        position = from;
        startTime = now;
        elapsed = 0;
        restartPending = false;
        startTimer(int(std::max<juce::uint32>(frameInterval, 1)));
    }
    if (elapsed >= travelTime) {
        if (!repeating) {
            stopTimer();
            cord->dropMessageAnimation(); // deletes this
            // The object is gone after the drop, so nothing below may run.
            return;
        }
        position = to;
        restartPending = true;
        startTimer(int(std::max<juce::uint32>(holdTime, 1)));
    } else {
        // Linear travel: from 0 to 80 with a travelTime of 400, 100 ms gives 20. The divisor can't
        // be 0, as elapsed is below travelTime here.
        position = from + (to - from) * float(elapsed) / float(travelTime);
    }
    updateTransform();
}

// Follows a cord that changes shape under a moving dot. The start time is kept, so the dot carries
// on toward the new target instead of starting again.
void PatchlineMessageAnimation::changeListenerCallback(juce::ChangeBroadcaster *)
{
    copyPath();
    if (!repeating) {
        to = path.getLength();
        return;
    }
    to = middle();
    // During the rest no frames are computed, so the dot must be moved to the new middle here;
    // while travelling, the next tick does it.
    if (restartPending) {
        position = to;
        updateTransform();
    }
}

void PatchlineMessageAnimation::getRectInView(double *x, double *y, double *width, double *height)
{
    const juce::Point<float> p = path.getPointAlongPath(position);
    *x = p.x - dotSize / 2;
    *y = p.y - dotSize / 2;
    *width = *height = dotSize + 2;
}

void PatchlineMessageAnimation::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    g.setColour(juce::Colour(0xFF3BB699).withAlpha(0.77f));
    g.fillEllipse(1, 1, dotSize - 2, dotSize - 2);
}

// ---- the watchpoint bubble ----

WatchpointDisplayComponent::WatchpointDisplayComponent(PatchlineComponent &c) : cord(&c)
{
    setInterceptsMouseClicks(true, true);
    createActivityIndicator(juce::Colour(0xFFFFE680), juce::Colour(0xFF999999), false);
    setFadeTimes(0, 250);
    setTimeout(1500);
}

// Reads the last message from the cord's "wiretap" object and shows it at the badge. With no
// message or no badge, a bubble that has no target deletes itself, so callers must not touch it
// afterwards.
void WatchpointDisplayComponent::updateText()
{
    void *l = cord->getObject();
    void *w = l ? object_attr_getobj(l, sym("wiretap")) : nullptr;
    juce::String message;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (w && object_attr_getvalueof(w, sym("lastmessage"), &ac, &av) == 0 && ac > 0 && av) {
        char *text = nullptr;
        kiv_atom_long size = 0;
        if (atom_gettext(ac, av, &size, &text, KIV_GETTEXT_SYM_RAW) == 0 && text)
            message = juce::String::fromUTF8(text);
        sysmem_freeptr(text);
    }
    if (av)
        sysmem_freeptr(av);
    juce::Component *badge = cord->badge();
    if (message.isEmpty() || !badge) {
        if (!target()) // never shown: nobody else would delete it
            delete this;
        return;
    }
    // The bubble is handed to the overlays only once; later calls just attach the new text to the
    // badge.
    if (!placed) {
        placed = true;
        kiv::patcherview::desktop_overlays().showBubble(*this);
    }
    showAttachedTo(message, badge);
}

// One object, built on the first call, serves every cord; it holds no data of its own.
PatchlineCompanions &cord_companions()
{
    static Companions c;
    return c;
}

// The inlet and outlet assistance of the editing surface: the listener that
// times the help bubble and writes the clue window's instruction, and the
// invisible component that owns the bubble while it shows.
#include "patcherview/AssistanceComponent.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "boxes/box_assist.h"
#include "graphics/colours/jrgba_shared.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>

namespace {

// Hovering an inlet or outlet writes an instruction to the clue window at once and arms a timer.
// The tick puts an AssistanceComponent on the hovered view, and its update() turns the view's
// hover state into a bubble. Ending the hover, or starting or ending a cord drag, destroys that
// component, which leaves its bubble to fade out. The connecting flag, set from cordDragBegan to
// cordDragEnded, picks the instruction's wording. With the assistance preference off the bubble is
// left unpainted and its text goes to the clue window.
constexpr int kRestMs = 750, kQuickMs = 200, kOutletWindowMs = 1000, kInletWindowMs = 2000;

kiv::patcherview::DesktopOverlayFactory &overlays()
{
    return kiv::patcherview::desktop_overlays();
}

bool bubbles_on()
{
    return preferences_getlong(gensym("assistance")) != 0;
}

const char *translated(const char *text)
{
    kiv_symbol *t = symbol_tr(gensym(text));
    return t ? t->name : text;
}

juce::Colour named(const char *name)
{
    kiv_uint32 packed = 0;
    jcolor_getpackedcolour(gensym(name), &packed);
    return juce::Colour(packed);
}

// A patcher point on the screen, through the view's canvas.
juce::Point<int> to_screen(PatcherComponent &pc, double x, double y)
{
    const juce::Point<int> c = pc.patcherToCanvas(x, y);
    return pc.canvas() ? pc.canvas()->localPointToGlobal(c) : c;
}

} // namespace

// ---- the listener ----

AssistancePatcherComponentListener::~AssistancePatcherComponentListener()
{
    assistance.reset();
    stopTimer();
}

void AssistancePatcherComponentListener::hoverBegan(PatcherComponent &view, bool outlet)
{
    auto &input = kiv::patcherview::input_state();
    // With the command key held nothing is armed or written, and lastBox and lastTime keep the
    // earlier hover's values.
    if (input.modifiers().isCommandDown())
        return;
    const void *box = dynamic_cast<BoxComponent *>(view.hoverTarget);
    const juce::uint32 now = input.milliseconds();
    const juce::uint32 window = juce::uint32(outlet ? kOutletWindowMs : kInletWindowMs);
    // A hover on the same box soon after the last one began waits 200 ms instead of 750. For an
    // outlet hovered at 5000 and again at 5900 the gap of 900 is under 1000, so 200; at 6000 it is
    // not, so 750. The unsigned subtraction stays right when the millisecond counter wraps.
    const int delay = box == lastBox && now - lastTime < window ? kQuickMs : kRestMs;
    pendingView = &view;
    startTimer(delay);
    lastBox = box;
    lastTime = now;
    const bool down = input.buttonDown() || input.modifiers().isAnyMouseButtonDown();
    static const char *const texts[2][3] = {
        {"Drag to connect from this inlet", "Click to connect to highlighted inlet",
         "Release mouse button to connect to highlighted inlet"},
        {"Click and drag to connect from the outlet", "Click and drag to connect to highlighted outlet",
         "Release mouse button to connect to highlighted outlet"}};
    // The row is the pin's kind, the column the drag's state: over an outlet, with a cord under
    // way and no button down, this is texts[1][1].
    const char *text = texts[outlet ? 1 : 0][!connecting ? 0 : down ? 2 : 1];
    overlays().clueText(0, "connect", translated(text));
}

void AssistancePatcherComponentListener::hoverEnded()
{
    assistance.reset();
    overlays().clueText(-1, "", "");
}

void AssistancePatcherComponentListener::outletHoverBegan(PatcherComponent &view)
{
    hoverBegan(view, true);
}

void AssistancePatcherComponentListener::inletHoverBegan(PatcherComponent &view)
{
    hoverBegan(view, false);
}

void AssistancePatcherComponentListener::outletHoverEnded(PatcherComponent &)
{
    hoverEnded();
}

void AssistancePatcherComponentListener::inletHoverEnded(PatcherComponent &)
{
    // Cleared first, so a timer still running finds no view at its tick and only stops.
    pendingView = nullptr;
    hoverEnded();
}

void AssistancePatcherComponentListener::cordDragBegan(PatcherComponent &)
{
    connecting = true;
    assistance.reset();
}

void AssistancePatcherComponentListener::cordDragEnded(PatcherComponent &)
{
    connecting = false;
    assistance.reset();
}

void AssistancePatcherComponentListener::timerCallback()
{
    if (pendingView)
        showAssistance(pendingView);
    // JUCE timers repeat, so without this the bubble would be rebuilt at every interval.
    stopTimer();
}

void AssistancePatcherComponentListener::showAssistance(PatcherComponent *view)
{
    if (!view || (view->view && patcherview_get_presentation(view->view))) {
        assistance.reset();
        return;
    }
    // The old component must go before update() runs: its destructor can blank the clue window and
    // would wipe the text update() writes there.
    assistance.reset();
    assistance = std::make_unique<AssistanceComponent>(view);
    assistance->setInterceptsMouseClicks(false, false);
    view->addChildComponent(assistance.get());
    assistance->toFront(false);
    assistance->update();
}

// ---- the component that owns the bubble ----

AssistanceComponent::AssistanceComponent(PatcherComponent *owner) : owner(owner) {}

AssistanceComponent::~AssistanceComponent()
{
    // The bubble outlives this component, fading and then deleting itself. The SafePointer is null
    // when the bubble has already gone.
    if (auto *b = bubble.getComponent()) {
        bubble = nullptr;
        b->fadeOutAndDelete();
    }
    if (!bubbles_on())
        overlays().clueText(-1, "", "");
}

void AssistanceComponent::update()
{
    PatcherComponent &pc = *owner;
    auto *bc = dynamic_cast<BoxComponent *>(pc.hoverTarget);
    if ((pc.hoverKind != kHoverInlet && pc.hoverKind != kHoverOutlet) || !bc || !bc->box())
        return;
    kiv_jbox *b = bc->box();
    const long n = pc.hoverIndex;
    const bool outlet = pc.hoverKind == kHoverOutlet;

    kiv_rect r{0, 0, 0, 0};
    object_attr_get_rect(b, gensym("patching_rect"), &r);
    const juce::Point<int> tl = to_screen(pc, r.x, r.y), br = to_screen(pc, r.x + r.width, r.y + r.height);
    const juce::Rectangle<int> screenBox(tl.x, tl.y, br.x - tl.x, br.y - tl.y);

    kiv_rect io{0, 0, 0, 0};
    jbox_getinletoutletrect(b, n, &io, nullptr, outlet ? 1 : 0);

    // Only the first dragged cord counts. With the box at x 100, a cord spanning 20 to 95 begins
    // left of 80 and gives 1, one spanning 90 to 150 reaches past the box's left edge and gives
    // -1, and one spanning 85 to 95 gives 0.
    int side = 0;
    if (!pc.draggedCords.empty()) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        jpatchline_get_startpoint(pc.draggedCords.front(), &x1, &y1);
        jpatchline_get_endpoint(pc.draggedCords.front(), &x2, &y2);
        const double cx = std::min(x1, x2), cw = std::abs(x2 - x1);
        side = cx < r.x - 20 ? 1 : r.x < cx + cw ? -1 : 0;
    }

    // Stays an empty string when the box has no object; the last byte is forced to zero below so
    // that a full buffer still ends.
    char text[kAssistMax] = {};
    char cold = 0;
    if (b->b_object)
        jbox_getassisttext(b, outlet ? kAssistOutlet : kAssistInlet, n, text, &cold, b->b_object);
    text[kAssistMax - 1] = 0;

    const juce::Colour pin = named(outlet ? "patcher_outlet" : cold ? "patcher_cool_inlet" : "patcher_hot_inlet");
    const juce::Colour back = named("assistance_background"), fore = named("assistance_text");
    const juce::Point<int> anchor = to_screen(pc, r.x + io.x + io.width / 2, r.y + io.y + io.height / 2);

    // A later update reuses the live bubble; only a missing one is made and shown.
    if (!bubble) {
        auto *m = new kiv::graphics::MyBubbleMessageComponent;
        bubble = m;
        overlays().showBubble(*m);
    }
    auto *m = bubble.getComponent();
    m->setFadeTimes(0, m->fadeOutTime());
    m->setAnchorStyle(0.0f, float(3.0 * pc.getZoom()), pin, outlet);
    if (!bubbles_on()) {
        m->setPainted(false);
        kiv_symbol *cls = b->b_object ? object_classname(b->b_object) : nullptr;
        overlays().clueText(0, cls ? cls->name : "", text);
    }
    m->setAllowedSide(side);
    // Dividing by 1.15 makes the outline darker than the fill: a channel of 0.92 becomes 0.8.
    const float k = 1.0f / 1.15f;
    const juce::Colour outline = juce::Colour::fromFloatRGBA(back.getFloatRed() * k, back.getFloatGreen() * k,
                                                             back.getFloatBlue() * k, 1.0f);
    m->setGradient(back, back, outline);
    m->createActivityIndicator(juce::Colour(0xFF282828), pin, true);
    m->setTextColour(fore);
    m->setCornerSize(4.0f);
    m->setMessage(juce::String::fromUTF8(text));
    m->setPositionNearPoint(anchor.x, anchor.y, screenBox);
    m->fadeIn();
    m->flash();
}

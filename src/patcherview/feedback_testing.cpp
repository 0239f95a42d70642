// Test entry points of the surface's feedback (feedback_testing.h).
#include "patcherview/feedback_testing.h"

#include "patcherview/AssistanceComponent.h"
#include "patcherview/CordCompanions.h"
#include "patcherview/EventProbeListener.h"
#include "patcherview/PatcherviewEventContextListener.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatchlineComponent.h"
#include "patcherview/ViewOverlays.h"
#include "patcherview/SignalBubbleComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stands in for the desktop overlays while a test records. Only the latest clue is kept, next to a
// running count of calls. Bubbles are held by SafePointer, so an entry turns null when its bubble
// is deleted elsewhere.
class RecordedOverlays final : public kiv::patcherview::DesktopOverlayFactory {
public:
    // Both clue routes end in clueText, so they share one count; a clue arriving here has style 1
    // with its headline shown and 0 without.
    void clue(bool headlineShown, const char *headline, const char *text) override
    {
        clueText(headlineShown ? 1 : 0, headline, text);
    }
    void clueText(int s, const char *h, const char *t) override
    {
        calls++;
        style = s;
        // A null headline or text is stored as an empty string, because a std::string must not be
        // assigned from a null pointer.
        headline = h ? h : "";
        text = t ? t : "";
    }
    // The bubble is only noted here, not put on the desktop. Bubbles still alive when the
    // recording ends are deleted by kiv_feedback_test_record.
    void showBubble(juce::Component &bubble) override { bubbles.emplace_back(&bubble); }
    int calls = 0, style = 0;
    std::string headline, text;
    std::vector<juce::Component::SafePointer<juce::Component>> bubbles;
};

// Null means no recording is running; the functions that read a clue or a bubble then return 0 and
// leave their outputs as they were.
RecordedOverlays *g_rec = nullptr;

// Copies at most size - 1 bytes and always ends the result: "monitor" with size 4 gives "mon". A
// null buffer or a size of 0 or less writes nothing.
void copy_out(const std::string &s, char *out, int size)
{
    if (!out || size <= 0)
        return;
    std::strncpy(out, s.c_str(), size_t(size) - 1);
    // strncpy adds no terminator when the text fills the space it was given, so the last byte is
    // set by hand.
    out[size - 1] = 0;
}

// Finds the view's assistance listener by its type, taking the first match. Null covers both a
// view without a component and a component without such a listener, so callers need one check.
AssistancePatcherComponentListener *assist_of(kiv_surface_test *t)
{
    PatcherComponent *pc = PatcherComponent::forView(kiv_surface_test_view(t));
    if (!pc)
        return nullptr;
    for (auto &l : pc->getListeners())
        if (auto *a = dynamic_cast<AssistancePatcherComponentListener *>(l.get()))
            return a;
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT void kiv_feedback_test_record(int on)
{
    // A running recording is torn down whatever the value of on, so switching on twice starts
    // again with a count of 0 and no bubbles.
    if (g_rec) {
        // The factory is taken out of use before its object is deleted; otherwise the surface
        // would be left holding a dangling pointer.
        kiv::patcherview::set_desktop_overlays(nullptr);
        // getComponent gives null for a bubble that has already gone, and deleting null does
        // nothing, so no bubble is deleted twice.
        for (auto &b : g_rec->bubbles)
            delete b.getComponent();
        delete g_rec;
        g_rec = nullptr;
    }
    if (on) {
        g_rec = new RecordedOverlays;
        kiv::patcherview::set_desktop_overlays(g_rec);
    }
}

extern "C" KIV_EXPORT int kiv_feedback_test_clue(int *style, char *headline, char *text, int size)
{
    if (!g_rec)
        return 0;
    if (style)
        *style = g_rec->style;
    // One size serves both buffers, so headline and text must each have room for size bytes.
    copy_out(g_rec->headline, headline, size);
    copy_out(g_rec->text, text, size);
    return g_rec->calls;
}

// Counts the bubbles still alive, not the ones ever shown: three shown and one deleted since gives
// 2.
extern "C" KIV_EXPORT int kiv_feedback_test_bubbles(void)
{
    int n = 0;
    if (g_rec)
        for (auto &b : g_rec->bubbles)
            n += b.getComponent() ? 1 : 0;
    return n;
}

extern "C" KIV_EXPORT int kiv_feedback_test_bubble_text(char *out, int size)
{
    if (!g_rec)
        return 0;
    // Searches from the newest bubble back. Deleted entries give null, which the cast passes on as
    // null, so they are skipped just like components of another type.
    for (auto it = g_rec->bubbles.rbegin(); it != g_rec->bubbles.rend(); ++it)
        if (auto *m = dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(it->getComponent())) {
            copy_out(m->message().toStdString(), out, size);
            return 1;
        }
    return 0;
}

// The four outputs are written without a null check, so each must be valid; they stay unchanged
// when the result is 0.
extern "C" KIV_EXPORT int kiv_feedback_test_bubble_times(int *fadeIn, int *fadeOut, int *timeout, int *indicator)
{
    if (!g_rec)
        return 0;
    for (auto it = g_rec->bubbles.rbegin(); it != g_rec->bubbles.rend(); ++it)
        if (auto *m = dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(it->getComponent())) {
            *fadeIn = m->fadeInTime();
            *fadeOut = m->fadeOutTime();
            *timeout = m->timeout();
            *indicator = m->activityIndicator() ? 1 : 0;
            return 1;
        }
    return 0;
}

// Reports the timer interval in milliseconds, with 0 for a stopped timer. Without a listener all
// three outputs are 0, so that case looks the same as an idle one.
extern "C" KIV_EXPORT void kiv_feedback_test_assist(kiv_surface_test *t, int *timerMs, int *pending, int *shown)
{
    AssistancePatcherComponentListener *a = assist_of(t);
    *timerMs = a && a->isTimerRunning() ? a->getTimerInterval() : 0;
    *pending = a && a->pendingView ? 1 : 0;
    *shown = a && a->assistance ? 1 : 0;
}

// Calls the timer's callback directly, so a test need not wait for the interval to pass or for
// messages to be dispatched.
extern "C" KIV_EXPORT void kiv_feedback_test_assist_fire(kiv_surface_test *t)
{
    if (AssistancePatcherComponentListener *a = assist_of(t))
        a->timerCallback();
}

extern "C" KIV_EXPORT void kiv_feedback_test_cord_drag(kiv_surface_test *t, int began)
{
    PatcherComponent *pc = PatcherComponent::forView(kiv_surface_test_view(t));
    if (pc)
        pc->notifyListeners(began ? &PatcherComponentListener::cordDragBegan
                                  : &PatcherComponentListener::cordDragEnded);
}

struct kiv_signalbubble_test {
    SignalBubbleComponent bubble;
    juce::Image image; // both paints draw into it
    juce::Image &canvas()
    {
        int w = 0, h = 0;
        bubble.getContentSize(w, h);
        // The image is 8 pixels larger than the content each way and is replaced by a cleared one
        // only when that size changes. At an unchanged size, a paint goes over what the earlier
        // ones left.
        if (image.getWidth() != w + 8 || image.getHeight() != h + 8)
            image = juce::Image(juce::Image::ARGB, w + 8, h + 8, true);
        return image;
    }
};

extern "C" KIV_EXPORT kiv_signalbubble_test *kiv_signalbubble_test_new(int channels)
{
    auto *t = new kiv_signalbubble_test;
    // At most 16 rows are visible while channelCount keeps the full number: 40 channels give 16
    // rows, 3 channels give 3.
    t->bubble.visibleRows = std::min(channels, 16);
    t->bubble.channelCount = channels;
    t->bubble.firstRow = 0;
    t->bubble.activateVisualizers();
    return t;
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_free(kiv_signalbubble_test *t)
{
    delete t;
}

extern "C" KIV_EXPORT int kiv_signalbubble_test_key(kiv_signalbubble_test *t, int key)
{
    // The key argument is an index into this table, from 0 for space to 5 for 'a'; the range check
    // below must follow the table's length.
    static const int codes[] = {juce::KeyPress::spaceKey, juce::KeyPress::rightKey, juce::KeyPress::leftKey,
                                juce::KeyPress::downKey,  juce::KeyPress::upKey,    'a'};
    if (key < 0 || key > 5)
        return 0;
    return t->bubble.keyPressed(juce::KeyPress(codes[key]), nullptr) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_lines(kiv_signalbubble_test *t, char *out, int size)
{
    std::string all;
    for (const auto &l : t->bubble.textLines()) {
        if (!all.empty())
            all += "\n";
        // Each line reads row|alpha|text, with alpha in rounded tenths: 0.75 becomes 7.5, then 8
        // after adding 0.5 and cutting off the fraction.
        all += std::to_string(l.row) + "|" + std::to_string(int(l.alpha * 10 + 0.5f)) + "|" + l.text;
    }
    copy_out(all, out, size);
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_state(kiv_signalbubble_test *t, int *first, int *visible,
                                                       int *index, int *width, int *height)
{
    *first = t->bubble.firstRow;
    *visible = t->bubble.visibleRows;
    *index = SignalBubbleComponent::visualizerIndex;
    t->bubble.getContentSize(*width, *height);
}

// visualizerIndex is static, so it outlives a freed bubble and would carry over from one test to
// the next without this reset.
extern "C" KIV_EXPORT void kiv_signalbubble_test_forget_index(void)
{
    SignalBubbleComponent::visualizerIndex = -1;
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_paint(kiv_signalbubble_test *t)
{
    int w = 0, h = 0;
    t->bubble.getContentSize(w, h);
    juce::Graphics g(t->canvas());
    t->bubble.paintContent(g, w, h);
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_paint_rows(kiv_signalbubble_test *t)
{
    int w = 0, h = 0;
    t->bubble.getContentSize(w, h);
    juce::Graphics g(t->canvas());
    const juce::Font font(10.0f);
    // With the font height of 10 a row is 12 pixels high, so the third row, labelled "3", starts
    // at y = 24.
    const int row = int(std::ceil(font.getHeight() + 2));
    g.fillAll(juce::Colours::white);
    g.setFont(font);
    g.setColour(juce::Colours::black);
    for (int r = 0; r < t->bubble.visibleRows; r++)
        g.drawText(juce::String(r + 1) + ": -12.5 dB", 4, r * row, w, row, juce::Justification::centredLeft, false);
}

extern "C" KIV_EXPORT void kiv_feedback_test_probetext(void *cord, char *out, int size)
{
    std::string text;
    EventProbePatcherComponentListener::probeText(cord, text);
    copy_out(text, out, size);
}

extern "C" KIV_EXPORT void kiv_feedback_test_probepost(const char *text, void *cord)
{
    EventProbePatcherComponentListener::postToConsole(text ? text : "", cord);
}

extern "C" KIV_EXPORT void kiv_cordbadge_test_look(int disabled, int hasWatch, long id, long flags, int tracing,
                                                   int locked, int hidden, char *out, int size)
{
    const CordBadgeLook k = cord_badge_look(disabled, hasWatch, id, flags, tracing, locked, hidden);
    // Indexed by the look's fill, so the order of the names must match those values, and fill must
    // stay within 0 to 3 whenever a badge is drawn.
    const char *names[] = {"monitor", "break", "post", "disabled"};
    std::string s = "none";
    if (k.drawn) {
        char alpha[16];
        std::snprintf(alpha, sizeof alpha, "%.1f", double(k.alpha));
        // Builds one comparable string, such as "fill=monitor label=... font=... alpha=0.5
        // text=white". The font height loses its fraction; alpha is rounded to one decimal.
        s = std::string("fill=") + names[k.fill] + (k.twoColour ? " inner=break" : "") + " label=" + k.label +
            " font=" + std::to_string(int(k.fontHeight)) + " alpha=" + alpha +
            (k.whiteText ? " text=white" : " text=grey");
    }
    copy_out(s, out, size);
}

extern "C" KIV_EXPORT double kiv_cordbadge_test_infofont(int n)
{
    return cord_infobadge_font(size_t(n));
}

extern "C" KIV_EXPORT void kiv_eventcontext_test_begin(int kind, void *data)
{
    PatcherviewEventContextListener::instance().begin(kind, data);
}

extern "C" KIV_EXPORT void kiv_eventcontext_test_end(void)
{
    PatcherviewEventContextListener::instance().end();
}

namespace {

PatcherComponent *surface_of(kiv_surface_test *t)
{
    return PatcherComponent::forView(kiv_surface_test_view(t));
}

// Makes a single click at the component's origin, with no modifier keys and not marked as dragged.
// The same component serves as both the receiver and the originator.
juce::MouseEvent plain_event(juce::Component *c)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c,
                            c, now, {}, now, 1, false);
}

} // namespace

extern "C" KIV_EXPORT void kiv_overlay_test_palette(kiv_surface_test *t, int x, int y)
{
    if (PatcherComponent *pc = surface_of(t))
        pc->showPaletteTarget(x, y);
}

// Runs one timer step and returns the alpha after it in rounded tenths, so 0.3 gives 3; -1 means
// there is no surface or no palette target.
extern "C" KIV_EXPORT int kiv_overlay_test_palette_step(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc || !pc->paletteTarget)
        return -1;
    pc->paletteTarget->timerCallback();
    return int(std::lround(pc->paletteTarget->alpha * 10));
}

extern "C" KIV_EXPORT void *kiv_overlay_test_tinge(kiv_surface_test *t, double x, double y, double w, double h,
                                                   int stay)
{
    PatcherComponent *pc = surface_of(t);
    return pc ? pc->addTinge(kiv_rect{x, y, w, h}, false, false, stay != 0) : nullptr;
}

extern "C" KIV_EXPORT int kiv_overlay_test_tinges(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    return pc ? int(pc->tinges.size()) : 0;
}

extern "C" KIV_EXPORT void kiv_overlay_test_tinge_step(kiv_surface_test *t, void *tinge)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return;
    // The tinges to step are gathered first, since a step that deletes one would change pc->tinges
    // under a loop running over it. A null tinge selects all of them; a pointer not in the list
    // selects none.
    std::vector<TingeComponent *> all;
    for (auto &x : pc->tinges)
        if (!tinge || x.get() == tinge)
            all.push_back(x.get());
    for (TingeComponent *x : all) // (a step may delete the tinge)
        x->timerCallback();
}

// Alpha comes back in rounded hundredths and the timer as 0 when stopped. An index out of range
// leaves the outputs untouched. If rect is given, it must have room for four doubles.
extern "C" KIV_EXPORT void kiv_overlay_test_tinge_state(kiv_surface_test *t, int i, int *alpha, int *timerMs,
                                                        double *rect)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc || i < 0 || size_t(i) >= pc->tinges.size())
        return;
    TingeComponent *x = pc->tinges[size_t(i)].get();
    *alpha = int(std::lround(x->alpha * 100));
    *timerMs = x->isTimerRunning() ? x->getTimerInterval() : 0;
    if (rect)
        std::copy(x->rect, x->rect + 4, rect);
}

extern "C" KIV_EXPORT void kiv_overlay_test_tinge_remove(kiv_surface_test *t, void *tinge, int mode)
{
    if (PatcherComponent *pc = surface_of(t))
        pc->removeTinge(static_cast<TingeComponent *>(tinge), mode);
}

extern "C" KIV_EXPORT void kiv_overlay_test_deleter(kiv_surface_test *t, void *cord, int x, int y)
{
    PatcherComponent *pc = surface_of(t);
    if (PatchlineComponent *c = pc ? pc->getPatchlineComponent(cord) : nullptr)
        pc->showCordDeleter(c, x, y);
}

extern "C" KIV_EXPORT void kiv_overlay_test_deleter_mouse(kiv_surface_test *t, int release)
{
    PatcherComponent *pc = surface_of(t);
    PatchlineDeleterComponent *d = pc ? pc->cordDeleter.get() : nullptr;
    if (!d)
        return;
    const juce::MouseEvent e = plain_event(d);
    // With release 0 the mouse only leaves the deleter; any other value presses and releases on
    // it, a full click.
    if (!release) {
        d->mouseExit(e);
        return;
    }
    d->mouseDown(e);
    d->mouseUp(e);
}

extern "C" KIV_EXPORT int kiv_overlay_test_deleter_shown(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    return pc && pc->cordDeleter ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_overlay_test_inspector_pixels(kiv_surface_test *t, void *box)
{
    PatcherComponent *pc = surface_of(t);
    BoxComponent *b = pc ? pc->getBoxComponent(box) : nullptr;
    if (!b)
        return -1;
    // The button lives only inside this block, so its destructor has run before the last line
    // looks at the box again.
    int side = 0;
    {
        InspectorButtonComponent button(b);
        pc->guideLayer->addAndMakeVisible(button);
        button.updateTransform();
        // Measured in canvas coordinates after updateTransform, so the button's own transform
        // counts in the result.
        const juce::Rectangle<int> r = pc->canvas()->getLocalArea(&button, button.getLocalBounds());
        // A positive side means the button is square and the box knew of it; a failure of either
        // gives the negated width. A box still marked after the button has gone gives -1000.
        side = r.getWidth() == r.getHeight() && b->paintState().inspectorShown ? r.getWidth() : -r.getWidth();
    }
    return b->paintState().inspectorShown ? -1000 : side; // the box is told when the button goes
}

// Returns how many disable screens are now among the component's children, which shows whether
// repeated calls pile them up or leave one behind.
extern "C" KIV_EXPORT int kiv_overlay_test_disable(kiv_surface_test *t, int disabled)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return -1;
    pc->setDisabled(disabled != 0);
    int n = 0;
    for (juce::Component *c : pc->getChildren())
        n += dynamic_cast<PatcherComponentDisableScreen *>(c) ? 1 : 0;
    return n;
}

extern "C" KIV_EXPORT int kiv_feedback_test_desktop_bubbles(char *text, int size, int *x, int *y)
{
    juce::Desktop &d = juce::Desktop::getInstance();
    int n = 0;
    for (int i = 0; i < d.getNumComponents(); i++) {
        auto *b = dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(d.getComponent(i));
        if (!b || !b->isVisible())
            continue;
        n++;
        // Each visible bubble overwrites the outputs, so text and position belong to the last one
        // in the desktop's order, while the count covers them all.
        copy_out(b->message().toStdString(), text, size);
        if (x)
            *x = b->getScreenX();
        if (y)
            *y = b->getScreenY();
    }
    return n;
}

extern "C" KIV_EXPORT void kiv_feedback_test_screen_point(void *view, double x, double y, int *sx, int *sy)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    if (!pc)
        return;
    const juce::Point<int> at = pc->canvas()->localPointToGlobal(pc->patcherToCanvas(x, y));
    *sx = at.x;
    *sy = at.y;
}

// Gives -1 for a view without a component, whereas kiv_overlay_test_tinges gives 0 there and so
// cannot tell it from a view with no tinges.
extern "C" KIV_EXPORT int kiv_overlay_test_view_tinges(void *view)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    return pc ? int(pc->tinges.size()) : -1;
}

extern "C" KIV_EXPORT int kiv_overlay_test_tinges_alive(void)
{
    return TingeComponent::alive;
}

extern "C" KIV_EXPORT int kiv_overlay_test_dragover_paint(kiv_surface_test *t, void *box, void *object, int times)
{
    PatcherComponent *pc = surface_of(t);
    BoxComponent *b = pc ? pc->getBoxComponent(box) : nullptr;
    if (!b)
        return -1;
    // The badge is a local object that leaves its layer when destroyed. Painting the same badge
    // several times exercises the later paints too, and times 0 shows whether a picture exists
    // before any paint.
    DragoverFeedbackBadgeComponent badge(b, object);
    pc->badgeLayerComponent->addAndMakeVisible(badge);
    badge.updateTransform();
    juce::Image image(juce::Image::ARGB, 32, 32, true);
    for (int i = 0; i < times; i++) {
        juce::Graphics g(image);
        badge.paintInView(g, {});
    }
    return badge.picture ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_overlay_test_outermost(kiv_surface_test *outer, kiv_surface_test *inner)
{
    PatcherComponent *o = surface_of(outer), *i = surface_of(inner);
    if (!o || !i)
        return -1;
    // The parent is read first because adding the inner component to the outer canvas takes it
    // away from its present one. It goes back afterwards, or stays without a parent if it had
    // none.
    juce::Component *home = i->getParentComponent();
    o->canvas()->addChildComponent(i);
    PatcherComponent *found = i->getOutermostPatcherComponent();
    o->canvas()->removeChildComponent(i);
    if (home)
        home->addChildComponent(i);
    const int inside = found == o ? 1 : found == i ? 0 : -1;
    // The result is 1 when the nested component finds the outer one and the outer one finds
    // itself, 0 when the nested one stops at itself, and -1 for anything else.
    return inside == 1 && o->getOutermostPatcherComponent() == o ? 1 : inside == 1 ? -1 : inside;
}

extern "C" KIV_EXPORT void *kiv_overlay_test_mapping(kiv_surface_test *t, int on)
{
    PatcherComponent *pc = surface_of(t);
    if (!pc)
        return nullptr;
    pc->setMappingMode(on != 0, nullptr, nullptr);
    // Reads the box revealed once the mode has been switched; null means that none is revealed or
    // that its component has since been deleted.
    BoxComponent *b = pc->revealedBox.getComponent();
    return b ? b->box() : nullptr;
}

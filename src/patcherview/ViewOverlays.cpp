// The view's short-lived overlays (ViewOverlays.h): their placement,
// painting and timers; the cord deleter removes its cord through the
// patcher's controller, as one undoable edit.
#include "patcherview/ViewOverlays.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/colours/jrgba_shared.h"
#include "graphics/context/jgraphics_shared.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/PatchlineComponent.h"
#include "patcherview/surface_seams.h"
#include "ui/floating/clue.h"

#include <algorithm>
#include <string>

namespace {

// The zero offset spreads the shadow evenly around the shape.
juce::DropShadow shadow_of(int radius)
{
    return juce::DropShadow(juce::Colours::black.withAlpha(0.6f), radius, {0, 0});
}

// Whether the view's patcher makes boxes ("classnamespace" unset, empty or "box").
bool box_namespace(PatcherComponent *view)
{
    // A missing view or patcher gives a null symbol and so counts as a box patcher. Comparing
    // pointers is enough, since gensym returns the same symbol for the same name.
    kiv_symbol *ns = view && view->patcher ? object_attr_getsym(view->patcher, gensym("classnamespace")) : nullptr;
    return !ns || !ns->name[0] || ns == gensym("box");
}

} // namespace

// ---- the palette's target ----

PaletteTargetComponent::PaletteTargetComponent(PatcherComponent *view, int x, int y)
    : ZoomableComponent(view->zoomState()), owner(view), x(x), y(y)
{
    // Neither the target nor its children take clicks, so the mouse reaches what lies beneath.
    setInterceptsMouseClicks(false, false);
    startTimer(200);
}

PaletteTargetComponent::~PaletteTargetComponent()
{
    stopTimer();
}

void PaletteTargetComponent::getRectInView(double *rx, double *ry, double *w, double *h)
{
    *rx = x;
    *ry = y;
    *w = *h = 20.0;
}

void PaletteTargetComponent::timerCallback()
{
    // The opacity swings between the two limits and may pass one by up to a step: from 0.75 the
    // next tick gives 0.65, and once it is down to 0.25 the step turns upward again. Between the
    // limits the step keeps its direction.
    alpha += step;
    if (alpha > 0.7)
        step = -0.1;
    else if (alpha < 0.3)
        step = 0.1;
    repaint();
}

void PaletteTargetComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    const float w = float(getWidth()), h = float(getHeight());
    g.setColour(juce::Colour(0xFFFF0000).withAlpha(float(alpha)));
    // The 4 pixel stroke is centred on its path, so the inset of 2 keeps its outer edge inside the
    // component.
    g.drawRoundedRectangle(2, 2, w - 4, h - 4, 6.0f, 4.0f);
    g.fillRoundedRectangle(float(getWidth() / 2 - 3), float(getHeight() / 2 - 3), 6, 6, 2.0f);
}

// ---- the inspector button ----

InspectorButtonComponent::InspectorButtonComponent(BoxComponent *b) : ZoomableComponent(b->zoomState()), box(b)
{
    shadow.setShadowProperties(shadow_of(2));
    setComponentEffect(&shadow);
    // Listening to the box lets the button follow it when it moves or changes size. The destructor
    // takes back both this registration and the inspectorShown flag.
    b->addComponentListener(this);
    setInterceptsMouseClicks(true, true);
    b->paintState().inspectorShown = true;
    b->repaint();
}

InspectorButtonComponent::~InspectorButtonComponent()
{
    // The component does not own its effect, and the shadow member is destroyed before the base
    // class, so the pointer is cleared first.
    setComponentEffect(nullptr);
    // The box can be gone before its button; then there is nothing left to undo.
    if (BoxComponent *b = box.getComponent()) {
        b->removeComponentListener(this);
        b->paintState().inspectorShown = false;
        b->repaint();
    }
}

void InspectorButtonComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    updateTransform();
}

// 18 pixels square at every zoom, centred on the box's left edge's height.
void InspectorButtonComponent::getRectInView(double *x, double *y, double *w, double *h)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    if (BoxComponent *b = box.getComponent())
        b->getRectInView(&bx, &by, &bw, &bh);
    // A missing zoom state or a zoom of 0 counts as 1, which keeps the division below valid.
    const double zoom = zoomState() && zoomState()->zoom > 0 ? zoomState()->zoom : 1.0;
    const double s = 18.0 / zoom;
    *x = bx + 7 - 0.8 * s;
    *y = by + bh / 2 - s / 2;
    *w = *h = s;
}

void InspectorButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    repaint();
    std::string headline, text;
    if (kiv::floating::clue_lookup(gensym("jpatcher"), gensym("inspectorbutton"), headline, text))
        kiv::patcherview::desktop_overlays().clueText(0, headline.c_str(), text.c_str());
}

void InspectorButtonComponent::mouseExit(const juce::MouseEvent &)
{
    repaint();
    // Sent on every exit, whether or not entering found a text to show.
    kiv::patcherview::desktop_overlays().clueText(-1, "", "");
}

void InspectorButtonComponent::mouseDown(const juce::MouseEvent &)
{
    pressed = true;
    repaint();
    BoxComponent *b = box.getComponent();
    PatcherComponent *view = b ? b->patcherComponent() : nullptr;
    // Has to stay the last statement, because no member may be used once the button is deleted. In
    // a patcher of another namespace the press only changes the button's look.
    if (view && box_namespace(view))
        view->showBoxModifyMenu(b); // deletes this button
}

void InspectorButtonComponent::mouseDrag(const juce::MouseEvent &)
{
    // While the mouse is dragged, the pressed look follows whether the pointer is over the button,
    // with a repaint only when that changes.
    const bool over = isMouseOver(false);
    if (over != pressed) {
        pressed = over;
        repaint();
    }
}

void InspectorButtonComponent::mouseUp(const juce::MouseEvent &)
{
    // Releasing triggers nothing more; the menu is opened by the press.
    pressed = false;
    repaint();
}

void InspectorButtonComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    const float side = float(std::min(getWidth(), getHeight()));
    if (side <= 0)
        return;
    juce::Graphics::ScopedSaveState keep(g);
    // The icon is drawn in an 18 by 18 space and scaled to the component: a side of 36 pixels
    // gives a factor of 2. The saved state above undoes the transform on return.
    g.addTransform(juce::AffineTransform::scale(side / 18.0f));
    BoxComponent::paintInspectorButtonIcon(g, isMouseOver(false), pressed);
}

// ---- the drag-over badge ----

DragoverFeedbackBadgeComponent::DragoverFeedbackBadgeComponent(BoxComponent *b, void *ob)
    : ZoomableComponent(b->zoomState()), box(b), object(ob)
{
    shadow.setShadowProperties(shadow_of(1));
    setComponentEffect(&shadow);
    setInterceptsMouseClicks(false, false);
}

DragoverFeedbackBadgeComponent::~DragoverFeedbackBadgeComponent()
{
    setComponentEffect(nullptr);
}

// Sits in the box's top right corner: a box at x 10 and 100 wide puts it at 94. Its 16 units are
// not divided by the zoom, so unlike the inspector button it grows with the view.
void DragoverFeedbackBadgeComponent::getRectInView(double *x, double *y, double *w, double *h)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    if (BoxComponent *b = box.getComponent())
        b->getRectInView(&bx, &by, &bw, &bh);
    *x = bx + bw - 16;
    *y = by;
    *w = *h = 16;
}

void DragoverFeedbackBadgeComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &t)
{
    if (!object || object_isnogood(object))
        return;
    // The object is asked for its picture at the first paint, and a loaded picture is kept. While
    // there is none, each paint asks again and draws nothing, not even the circle.
    if (!picture) {
        kiv_symbol *name = nullptr;
        object_method(object, gensym("drawdragoverfeedback"), &name);
        if (name && name->name[0])
            jsvg_load_cached(name, &picture);
    }
    if (!picture)
        return;
    g.setColour(juce::Colours::white);
    g.drawEllipse(0, 0, size, size, 3.0f);
    const float m[6] = {t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12};
    if (kiv_jgraphics *ctx = jgraphics_create_for_view(&g, m, size, size)) {
        // Half a pixel in from the edge and one pixel smaller than the badge: a size of 16 gives a
        // 15 by 15 square at 0.5, 0.5. The clamp keeps the sides from going negative.
        const kiv_rect r{0.5, 0.5, std::max(0.0, double(size) - 1), std::max(0.0, double(size) - 1)};
        jgraphics_draw_jsvg(ctx, picture, &r, 0, 1.0);
        jgraphics_destroy(ctx);
    }
}

// ---- the tinge ----

TingeComponent::TingeComponent(double x, double y, double w, double h, PatcherComponent *view)
    : ZoomableComponent(view->zoomState()), rect{x - 4, y - 4, w + 8, h + 8}, owner(view)
{
    setInterceptsMouseClicks(false, false);
    alive++;
}

TingeComponent::~TingeComponent()
{
    stopTimer();
    alive--;
}

// With stay set no timer starts here, and the tinge remains until fadeOut is called. Otherwise it
// holds full strength for a second and then fades by itself.
void TingeComponent::start(bool stay)
{
    setVisible(true);
    if (owner && owner->guideLayer)
        owner->guideLayer->addAndMakeVisible(this);
    updateTransform();
    fading = false;
    alpha = 0.5;
    colour = 0xFF8CC8FF;
    kiv_uint32 packed = 0;
    // The default colour above stands when the lookup fails.
    if (jcolor_getpackedcolour(gensym("patcher_tinge_object"), &packed))
        colour = packed;
    if (!stay)
        startTimer(1000);
}

void TingeComponent::fadeOut()
{
    fading = true;
    startTimer(100);
}

void TingeComponent::timerCallback()
{
    // The first tick after the one second hold switches to 100 ms ticks and already takes the
    // first fading step.
    if (!fading) {
        startTimer(100);
        fading = true;
    }
    repaint();
    // From 0.5 in steps of 0.05 the fade takes about ten ticks, roughly a second.
    if (alpha > 0.05) {
        alpha -= 0.05;
        return;
    }
    stopTimer();
    // Nothing may follow this call. Without an owner the component just stays, with its timer
    // stopped.
    if (owner)
        owner->dropTinge(this); // deletes this
}

void TingeComponent::getRectInView(double *x, double *y, double *w, double *h)
{
    *x = rect[0];
    *y = rect[1];
    *w = rect[2];
    *h = rect[3];
}

void TingeComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    const double zoom = zoomState() ? zoomState()->zoom : 1.0;
    g.setColour(juce::Colour(colour).withAlpha(float(alpha)));
    // Width and height are in pixels, so the corner radius is scaled to match: 18 at zoom 2.
    g.fillRoundedRectangle(0, 0, float(getWidth()), float(getHeight()), float(9 * zoom));
}

// ---- the cord deleter ----

PatchlineDeleterComponent::PatchlineDeleterComponent(PatcherComponent *view, PatchlineComponent *c, int px, int py)
    : ZoomableComponent(view->zoomState()), owner(view), cord(c), x(px), y(py)
{
    shadow.setShadowProperties(shadow_of(2));
    setComponentEffect(&shadow);
}

PatchlineDeleterComponent::~PatchlineDeleterComponent()
{
    setComponentEffect(nullptr);
}

void PatchlineDeleterComponent::getRectInView(double *rx, double *ry, double *w, double *h)
{
    *rx = x;
    *ry = y;
    *w = *h = size;
}

void PatchlineDeleterComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    juce::Colour red = juce::Colour(0xFFFF0000).withAlpha(0.85f);
    // Pressing darkens the disc and keeps its opacity: a red of 1.0 becomes 0.8.
    if (pressed)
        red = juce::Colour::fromFloatRGBA(red.getFloatRed() / 1.25f, red.getFloatGreen() / 1.25f,
                                          red.getFloatBlue() / 1.25f, red.getFloatAlpha());
    g.setColour(red);
    g.fillEllipse(0, 0, size, size);
    g.setColour(juce::Colours::white);
    g.drawLine(4, 4, size - 4, size - 4, 1.0f);
    g.drawLine(4, size - 4, size - 4, 4, 1.0f);
}

// Leaving the button dismisses it, which is how the user backs out without losing the cord.
void PatchlineDeleterComponent::mouseExit(const juce::MouseEvent &)
{
    owner->dropCordDeleter(); // deletes this
}

void PatchlineDeleterComponent::mouseDown(const juce::MouseEvent &)
{
    pressed = true;
    repaint();
}

// The cord goes through the controller (one undo step, the patcher marked
// changed); a cord already gone leaves only the button to go. Nothing of the
// button is touched after it is deleted.
void PatchlineDeleterComponent::mouseUp(const juce::MouseEvent &)
{
    // The view and the cord's object are copied to locals because the members holding them go with
    // the button. The button is dropped first, so it disappears even when there is no cord or
    // controller to act on.
    PatcherComponent *view = owner;
    PatchlineComponent *c = cord.getComponent();
    void *line = c ? c->getObject() : nullptr;
    view->dropCordDeleter(); // deletes this
    if (line && view->controller && !object_isnogood(view->controller)) {
        kiv_atom a, r;
        atom_setobj(&a, line);
        atom_setlong(&r, 0);
        object_method_typed(view->controller, gensym("removelines"), 1, &a, &r);
    }
}

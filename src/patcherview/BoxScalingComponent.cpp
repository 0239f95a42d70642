// The scaling overlay of a set of boxes and the sizing squares of selected
// boxes, on the handle layer of a patcher view.
#include "patcherview/BoxScalingComponent.h"
#include "patcherview/surface_reads.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "graphics/widgets/bubble_message.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/surface_seams.h"
#include "ui/floating/clue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace kiv::patcherview;

namespace kiv::patcherview {

// Handles run clockwise from the top left corner: 0, 2, 4 and 6 are corners, 1, 3, 5 and 7 the
// middles of the sides. The result is 8 for the body and 9 for no hit. x and y count from the
// frame's top left corner, so points just outside the frame are negative.
int scaling_hit(double W, double H, double s, double x, double y, bool bodyDraggable, bool inside)
{
    const double h = s / 2;
    const double hx[8] = {-h, W / 2 - h, W - h, W - h, W - h, std::round(W / 2) - h, -h, -h};
    const double hy[8] = {-h, -h, -h, std::round(H / 2) - h, H - h, H - h, H - h, H / 2 - h};
    // Each square holds its left and top edges but not its right and bottom ones. With W = 100, H
    // = 50 and s = 6, handle 3 takes x from 97 up to 103 and y from 22 up to 28. On a frame so
    // small that squares overlap, the lowest index wins.
    for (int i = 0; i < 8; i++)
        if (hx[i] <= x && x < hx[i] + s && hy[i] <= y && y < hy[i] + s)
            return i;
    return bodyDraggable && inside ? 8 : 9;
}

// Ctrl swaps the two modes: mode 0 scales sizes unless it is held, mode 1 only while it is held.
// Any other mode scales positions alone.
bool scaling_scales_sizes(unsigned mode, bool ctrl)
{
    return (mode == 0 && !ctrl) || (mode == 1 && ctrl);
}

// Linear map that takes L0 to L and R0 to R. With old edges 100 and 300 and new edges 100 and 400,
// x = 200 becomes 100 * 300 / 200 + 100 = 250.
double scale_map_x(const ScaleEdges &e, double x)
{
    const double w0 = e.R0 - e.L0;
    // A frame without width has no scale factor, so points just shift with the left edge. Written
    // as a negated test, this catches NaN too and keeps the division below from a zero divisor.
    if (!(w0 > 0))
        return x + (e.L - e.L0);
    return (x - e.L0) * (e.R - e.L) / w0 + e.L;
}

double scale_map_y(const ScaleEdges &e, double y)
{
    const double h0 = e.B0 - e.T0;
    if (!(h0 > 0))
        return y + (e.T - e.T0);
    return (y - e.T0) * (e.B - e.T) / h0 + e.T;
}

// The position is mapped in every case; the size changes only when sizes scale and the box is not
// nogrow. If a box 50 wide and 20 high gets 1.5 times wider while the frame keeps its height,
// growboth gives 75 by 20, growy 75 by 75, and a box with neither flag 75 by 30.
kiv_rect scale_box_rect(const ScaleEdges &e, const kiv_rect &s, bool nogrow, bool growy, bool growboth,
                        bool scaleSizes)
{
    kiv_rect o{scale_map_x(e, s.x), scale_map_y(e, s.y), s.width, s.height};
    if (!scaleSizes || nogrow)
        return o;
    // The width is the distance between both mapped edges, so o.x must already hold the mapped
    // left edge.
    o.width = scale_map_x(e, s.x + s.width) - o.x;
    // growboth wins over growy when both are set. In the last case the height follows the width to
    // keep the proportions, and a box of zero width keeps its old height because there is no ratio
    // to apply.
    if (growboth)
        o.height = scale_map_y(e, s.y + s.height) - o.y;
    else if (growy)
        o.height = o.width;
    else if (s.width > 0)
        o.height = o.width * s.height / s.width;
    return o;
}

double scale_percent(double now, double start)
{
    // A start size of zero reports 100 percent instead of dividing by it.
    return start > 0 ? now / start * 100.0 : 100.0;
}

double sizing_handle_side(double zoom)
{
    // A square is 8 units wide until that would be under 2 pixels, which happens below a zoom of
    // 0.25. At zoom 0.125 it becomes 16 units, again 2 pixels. A zoom of zero or less falls back
    // to 8.
    return 8 * zoom < 2 && zoom > 0 ? 2 / zoom : 8.0;
}

// Positions are numbered as in scaling_hit. b pulls a square inward from the edge it sits on and
// has no effect along an axis where the square is centred. With W = 100, H = 50, b = 1 and s = 8,
// position 4 lands at 95, 45.
void sizing_handle_offset(int position, double W, double H, double b, double s, double *x, double *y)
{
    const double h = s / 2;
    switch (position) {
    case 0: case 6: case 7: *x = b - h; break;
    case 1: case 5: *x = W / 2 - h; break;
    default: *x = W - b - h; break;
    }
    switch (position) {
    case 0: case 1: case 2: *y = b - h; break;
    case 3: case 7: *y = H / 2 - s / 2; break;
    default: *y = H - b - h; break;
    }
}

} // namespace kiv::patcherview

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

kiv_rect box_rect(void *box, kiv_symbol *attr)
{
    // Starts as zeros so that the result is defined even if the attribute call writes nothing.
    kiv_rect r{0, 0, 0, 0};
    object_attr_get_rect(box, attr, &r);
    return r;
}

bool flag(void *box, const char *name)
{
    // A box that lacks the attribute counts as false; the value is read only once the attribute is
    // known to exist.
    return object_attr_get(box, S(name)) && object_attr_getlong(box, S(name)) != 0;
}

// Boxes are asked only while the view still has a component for them (a
// freed box has none), never read first.
kiv_rect union_of(PatcherComponent *pc, const std::vector<kiv_atom> &boxes, kiv_symbol *attr)
{
    kiv_rect u{0, 0, 0, 0};
    bool any = false;
    for (const kiv_atom &a : boxes) {
        void *b = atom_getobj(&a);
        if (!b || !pc->getBoxComponent(b))
            continue;
        const kiv_rect r = box_rect(b, attr);
        kiv::patcherview::rect_join(u, r, any);
    }
    // Stays the zero rect when the list is empty or none of its boxes has a component.
    return u;
}

} // namespace

// ---- the scaling overlay ----

BoxScalingComponent::BoxScalingComponent(PatcherComponent *owner, unsigned mode, long count, kiv_atom *atoms)
    : ZoomableComponent(owner ? owner->zoomState() : nullptr), owner(owner), mode(mode)
{
    setName("BoxScalingComponent");
    // Without a list from the caller the overlay takes the view's selected boxes, but starts with
    // an empty set while the view has ismappingenabled on.
    if (owner && (count <= 0 || !atoms)) {
        const bool mapping = owner->view && !object_isnogood(owner->view) &&
                             object_attr_get(owner->view, S("ismappingenabled")) &&
                             object_attr_getlong(owner->view, S("ismappingenabled")) != 0;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (!mapping)
            selectedcomponentset_getatoms(&owner->selectedBoxes, 0, 0, &ac, &av);
        setBoxes(long(ac), av);
        // setBoxes has copied the atoms by now, so the array can be released here.
        sysmem_freeptr(av);
    } else {
        setBoxes(count, atoms);
    }
    if (owner) {
        setVisible(true);
        // The layer only shows the overlay and does not own it; whoever created the overlay must
        // delete it.
        owner->handleLayer->addAndMakeVisible(this);
        toFront(false);
        updateTransform();
    }
}

BoxScalingComponent::~BoxScalingComponent()
{
    hideBubble();
}

// Keeps copies of the atoms, so the caller's array need not outlive the call. Entries that are not
// objects or hold a null object are dropped, and a null array gives an empty set.
void BoxScalingComponent::setBoxes(long count, kiv_atom *atoms)
{
    boxes.clear();
    cords.clear();
    midpoints.clear();
    midpointsRead = false;
    for (long i = 0; atoms && i < count; i++)
        if (atom_gettype(atoms + i) == KIV_A_OBJ && atom_getobj(atoms + i))
            boxes.push_back(atoms[i]);
    // With fewer than two boxes the walk over the patcher's cords is skipped. Otherwise a cord
    // counts when both its ends are in the set; cords that leave the set keep their bends during
    // scaling.
    if (owner && owner->patcher && boxes.size() > 1) {
        std::vector<void *> set;
        for (const kiv_atom &a : boxes)
            set.push_back(atom_getobj(&a));
        auto has = [&](void *b) { return std::find(set.begin(), set.end(), b) != set.end(); };
        for (void *l = jpatcher_get_firstline(owner->patcher); l; l = jpatchline_get_nextline(l))
            if (has(jpatchline_get_box1(l)) && has(jpatchline_get_box2(l)))
                cords.push_back(l);
    }
    // getRectInView leaves rect alone when the set is empty, so without this reset an emptied
    // overlay would keep the old frame.
    rect = {0, 0, 0, 0};
    if (owner)
        updateTransform();
    repaint();
}

void BoxScalingComponent::setShowHandles(bool show)
{
    if (show == showHandles)
        return;
    showHandles = show;
    repaint();
}

void BoxScalingComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    // The frame is joined afresh from the boxes' current rects on each call, and rect is also what
    // hit testing, painting and the feedback read. The component is larger by the margin on every
    // side, to leave room for the half of each handle that lies outside: a frame at 20, 30 of 100
    // by 50 gives 14, 24 and 112 by 62.
    if (owner && !boxes.empty())
        rect = union_of(owner, boxes, owner->isPresentation() ? S("presentation_rect") : S("patching_rect"));
    *x = rect.x - margin;
    *y = rect.y - margin;
    *width = rect.width + 2 * margin;
    *height = rect.height + 2 * margin;
    // Done here because rect has just been renewed, so the figures shown during a drag match the
    // boxes.
    if (started)
        refreshFeedback();
}

int BoxScalingComponent::hitHandle(int x, int y) const
{
    const double z = owner ? owner->getZoom() : 1.0;
    // Turns pixels into units and moves the origin from the component's corner to the frame's. At
    // zoom 2, pixel 18 becomes 18 / 2 - 6 = 3.
    const double px = x / z - margin, py = y / z - margin;
    // Covers the whole component, so the margin round the frame also counts as body.
    const bool inside = x >= 0 && y >= 0 && x < getWidth() && y < getHeight();
    return scaling_hit(rect.width, rect.height, handleSize, px, py, bodyDraggable, inside);
}

bool BoxScalingComponent::hitTest(int x, int y)
{
    // A miss returns false, which lets the mouse reach whatever lies beneath. With
    // setBodyNotDraggable only the handles catch it.
    return hitHandle(x, y) != 9;
}

void BoxScalingComponent::mouseMove(const juce::MouseEvent &e)
{
    switch (hitHandle(e.x, e.y)) {
    case 0: case 4: setMouseCursor(juce::MouseCursor::TopLeftCornerResizeCursor); break;
    case 2: case 6: setMouseCursor(juce::MouseCursor::TopRightCornerResizeCursor); break;
    case 1: case 5: setMouseCursor(juce::MouseCursor::UpDownResizeCursor); break;
    case 3: case 7: setMouseCursor(juce::MouseCursor::LeftRightResizeCursor); break;
    case 8: setMouseCursor(juce::MouseCursor::DraggingHandCursor); break;
    default: break;
    }
}

void BoxScalingComponent::mouseExit(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void BoxScalingComponent::mouseDown(const juce::MouseEvent &e)
{
    // Only notes the handle, the frame and the point; begin() waits for the first real drag, so a
    // plain click opens no transaction.
    activeHandle = hitHandle(e.x, e.y);
    startRect = rect;
    downPoint = e.getMouseDownPosition().roundToInt();
}

kiv_pt BoxScalingComponent::eventToPatcher(juce::Point<int> p) const
{
    return owner->localToPatcher(owner->getLocalPoint(this, p));
}

void BoxScalingComponent::begin()
{
    // Called on every drag step, but only the first one opens the transaction and records the
    // start state. mouseUp is the counterpart that closes it.
    if (started)
        return;
    jpatchercontroller_begintransactionname(owner->controller, "Scale");
    kiv_symbol *attr = owner->isPresentation() ? S("presentation_rect") : S("patching_rect");
    startRects.clear();
    startFonts.assign(boxes.size(), 0.0);
    for (const kiv_atom &a : boxes) {
        void *b = atom_getobj(&a);
        // A box without a component still gets an entry: startRects and startFonts are indexed
        // like boxes, whose order and length must therefore hold until the drag ends.
        startRects.push_back(owner->getBoxComponent(b) ? box_rect(b, attr) : kiv_rect{0, 0, 0, 0});
    }
    owner->setLayerChildrenVisible(owner->handleLayer.get(), false);
    // The overlay is itself a child of the handle layer, so it has to be shown again after the
    // layer's children were hidden.
    setVisible(true);
    started = true;
    repaint();
}

void BoxScalingComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!owner || !e.mouseWasDraggedSinceMouseDown() || activeHandle == 9)
        return;
    if (activeHandle == 8)
        moveStep(e);
    else
        scaleStep(e);
    // The boxes have just changed, so the frame has to be placed round them again.
    updateTransform();
}

void BoxScalingComponent::moveStep(const juce::MouseEvent &e)
{
    begin();
    const double z = owner->getZoom();
    const juce::Point<int> now = e.getPosition();
    // Pixels become patcher units: 30 pixels at zoom 2 are 15 units.
    const double dx = double(now.x - downPoint.x) / z, dy = double(now.y - downPoint.y) / z;
    kiv_symbol *attr = owner->isPresentation() ? S("presentation_rect") : S("patching_rect");
    jpatcher_beginboxmark(owner->patcher);
    for (size_t i = 0; i < boxes.size(); i++) {
        if (!owner->getBoxComponent(atom_getobj(&boxes[i])))
            continue;
        kiv_rect r = startRects[i];
        r.x += dx;
        r.y += dy;
        jpatchercontroller_sendsetboxrect(owner->controller, 1, &boxes[i], attr, &r);
    }
    jpatcher_endboxmark(owner->patcher);
}

void BoxScalingComponent::readMidpoints()
{
    // One entry per cord, so indices match cords. A cord without a component or without midpoints
    // keeps an empty entry, which scaleStep skips.
    midpoints.assign(cords.size(), {});
    size_t longest = 0;
    for (size_t i = 0; i < cords.size(); i++) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (owner->getPatchlineComponent(cords[i]) &&
            object_attr_getvalueof(cords[i], S("midpoints"), &ac, &av) == 0 && ac > 0 && av)
            midpoints[i].assign(av, av + ac);
        sysmem_freeptr(av);
        longest = std::max(longest, midpoints[i].size());
    }
    // Sized for the longest cord so that one buffer serves all of them without allocating on each
    // step.
    scratch.assign(longest, kiv_atom{});
    midpointsRead = true;
}

void BoxScalingComponent::scaleStep(const juce::MouseEvent &e)
{
    kiv_symbol *attr = owner->isPresentation() ? S("presentation_rect") : S("patching_rect");
    const kiv_pt p0 = eventToPatcher(downPoint), p1 = eventToPatcher(e.getPosition());
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const int hd = activeHandle;
    const double L0 = startRect.x, T0 = startRect.y, R0 = startRect.x + startRect.width,
                 B0 = startRect.y + startRect.height;
    // Each handle moves just the edges it touches: 0 moves left and top, 3 only the right, 5 only
    // the bottom. The other edges stay at their start values and anchor the scaling.
    double L = (hd == 0 || hd == 6 || hd == 7) ? L0 + dx : L0, R = (hd == 2 || hd == 3 || hd == 4) ? R0 + dx : R0;
    double T = (hd == 0 || hd == 1 || hd == 2) ? T0 + dy : T0, B = (hd == 4 || hd == 5 || hd == 6) ? B0 + dy : B0;
    const juce::ModifierKeys mods = input_state().modifiers();
    // Shift may change all four edges, so this has to come before they are packed into the
    // ScaleEdges used for boxes and cords.
    if (mods.isShiftDown())
        owner->constrainProportions(hd, &L, &T, &R, &B, startRect);
    begin();
    // Read anew on each step, so pressing or releasing Ctrl during a drag switches between scaling
    // sizes and scaling spacing.
    const bool sizes = scaling_scales_sizes(mode, mods.isCtrlDown());
    const ScaleEdges edges{L0, T0, R0, B0, L, T, R, B};
    jpatcher_beginboxmark(owner->patcher);
    for (size_t i = 0; i < boxes.size(); i++) {
        void *b = atom_getobj(&boxes[i]);
        if (!b || !owner->getBoxComponent(b))
            continue;
        const bool nogrow = flag(b, "nogrow"), growy = flag(b, "growy"), growboth = flag(b, "growboth");
        // A zero in startFonts means the font size was not noted yet. The attribute is recorded
        // with the controller and its value kept once per drag, before the first resize of this
        // box can affect it.
        if (sizes && !growy && !growboth && startFonts[i] == 0 && object_attr_get(b, S("fontsize"))) {
            jpatchercontroller_recordsetattr(owner->controller, 0, 1, &boxes[i], S("fontsize"));
            startFonts[i] = jbox_get_fontsize(b);
        } else if (!(sizes && !growy && !growboth) && startFonts[i] > 0) {
            // Sizes stopped scaling in the middle of the drag, so the box gets back the font size
            // it had at the start.
            jbox_set_fontsize(b, startFonts[i]);
        }
        // Maps the rect from the start of the drag, not the current one, so the factors of
        // successive steps do not multiply.
        const kiv_rect r = scale_box_rect(edges, startRects[i], nogrow, growy, growboth, sizes);
        jpatchercontroller_sendsetboxrect(owner->controller, sizes ? 3 : 1, &boxes[i], attr, &r);
    }
    jpatcher_endboxmark(owner->patcher);
    if (!cords.empty() && !midpointsRead)
        readMidpoints();
    for (size_t i = 0; i < cords.size(); i++) {
        const std::vector<kiv_atom> &m = midpoints[i];
        if (m.empty() || !owner->getPatchlineComponent(cords[i]))
            continue;
        for (size_t j = 0; j + 1 < m.size(); j += 2) {
            // Midpoints alternate x and y, and each goes through the same map as the boxes. The
            // source is the stored copy, so bends do not compound from step to step either.
            atom_setfloat(&scratch[j], scale_map_x(edges, atom_getfloat(&m[j])));
            atom_setfloat(&scratch[j + 1], scale_map_y(edges, atom_getfloat(&m[j + 1])));
        }
        kiv_atom target;
        atom_setobj(&target, cords[i]);
        // The count is this cord's own, since scratch may be longer.
        jpatchercontroller_sendsetattr(owner->controller, 1, &target, S("midpoints"), -1, kiv_int32(m.size()),
                                       scratch.data());
    }
}

void BoxScalingComponent::mouseUp(const juce::MouseEvent &)
{
    // After a click without a drag nothing was begun, so there is no transaction to end and no
    // layer to restore.
    if (started && owner) {
        jpatchercontroller_endtransaction(owner->controller);
        owner->setLayerChildrenVisible(owner->handleLayer.get(), true);
    }
    started = false;
    hideBubble();
    // Dropping the copies makes the next drag read the bends as they are then.
    midpoints.clear();
    scratch.clear();
    midpointsRead = false;
    repaint();
}

void BoxScalingComponent::hideBubble()
{
    // bubble is a safe pointer: it turns null if the component was deleted elsewhere, and then
    // there is nothing to fade. Clearing it afterwards makes the next feedback ask for a new
    // bubble.
    if (auto *b = dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(bubble.getComponent()))
        b->fadeOutAndDelete();
    bubble = nullptr;
}

void BoxScalingComponent::refreshFeedback()
{
    const bool sizes = scaling_scales_sizes(mode, input_state().modifiers().isCtrlDown());
    char values[256];
    if (activeHandle == 8)
        std::snprintf(values, sizeof values, "Δx=%.0f Δy=%.0f", rect.x - startRect.x, rect.y - startRect.y);
    else
        std::snprintf(values, sizeof values, "%s=%.1f%% %s=%.1f%%", symbol_tr(S("width"))->name,
                      scale_percent(rect.width, startRect.width), symbol_tr(S("height"))->name,
                      scale_percent(rect.height, startRect.height));
    const char *title = activeHandle == 8 ? "move" : sizes ? "scale" : "scale spacing";
    const char *headline = activeHandle == 8 ? "Move Objects" : sizes ? "Scale Objects" : "Scale Object Spacing";
    feedbackValues = juce::String::fromUTF8(values);
    // The layoutbubbles preference picks the place: a bubble by the overlay with the short title,
    // or else the clue display with the longer headline.
    if (preferences_getlong(S("layoutbubbles"))) {
        feedbackHeadline = juce::String::fromUTF8(symbol_tr(S(title))->name);
        if (!bubble)
            bubble = desktop_overlays().newLayoutBubble();
        if (auto *b = dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(bubble.getComponent())) {
            b->setMessage(feedbackHeadline + ": " + feedbackValues);
            b->setPosition(getScreenBounds());
            b->fadeIn();
        }
    } else {
        feedbackHeadline = juce::String::fromUTF8(symbol_tr(S(headline))->name);
        desktop_overlays().clue(true, feedbackHeadline.toRawUTF8(), values);
    }
}

void BoxScalingComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &t)
{
    const double z = owner ? owner->getZoom() : 1.0;
    juce::Colour c = customColour;
    if (!useCustomColour) {
        // White stands in when the patcher's editing_bgcolor cannot be read; the frame colour is
        // chosen to contrast with the background.
        juce::Colour bg = juce::Colours::white;
        kiv_jrgba rgba{};
        if (owner && owner->patcher && object_attr_getcolor(owner->patcher, S("editing_bgcolor"), &rgba) == 0)
            bg = juce::Colour::fromFloatRGBA(float(rgba.red), float(rgba.green), float(rgba.blue), float(rgba.alpha));
        c = bg.contrasting(0.75f).withAlpha(0.75f);
    }
    g.setColour(c);
    const juce::AffineTransform tr =
        juce::AffineTransform::translation(float(margin - 0.5), float(margin - 0.5)).followedBy(t);
    const juce::PathStrokeType stroke(float(z), juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const bool dragging = started && getParentComponent() == (owner ? owner->handleLayer.get() : nullptr);
    const float W = float(rect.width), H = float(rect.height), s = handleSize, h = s / 2;
    if (showHandles) {
        // Same offsets as in scaling_hit, including which middles are rounded. Change both
        // together, or the squares drawn will no longer be the ones that react.
        const float hx[8] = {-h, W / 2 - h, W - h, W - h, W - h, std::round(W / 2) - h, -h, -h};
        const float hy[8] = {-h, -h, -h, std::round(H / 2) - h, H - h, H - h, H - h, H / 2 - h};
        for (int i = 0; i < 8; i++) {
            // During a drag only the grabbed handle is drawn and the outline below is left out.
            // When the body is dragged activeHandle is 8, so no handle matches and nothing is
            // drawn.
            if (dragging && i != activeHandle)
                continue;
            juce::Path p;
            p.addRectangle(hx[i], hy[i], s, s);
            g.strokePath(p, stroke, tr);
        }
    }
    if (!dragging) {
        juce::Path p;
        p.addRectangle(0, 0, W, H);
        g.strokePath(p, stroke, tr);
    }
}

// ---- the view's overlay of its selection ----

void PatcherComponent::showScalingOverlay()
{
    // The zero count and null list make the constructor take the current selection. The sizing
    // squares are then removed from every box, as the overlay's handles replace them.
    scalingOverlay = std::make_unique<BoxScalingComponent>(this, 0, 0, nullptr);
    for (auto &b : boxComponents)
        removeSizingHandles(b.get());
}

void PatcherComponent::dropScalingOverlay()
{
    // An overlay in the middle of a drag must stay: its mouseUp is what ends the transaction and
    // shows the handle layer's children again.
    if (!scalingOverlay || scalingOverlay->isStarted())
        return;
    scalingOverlay.reset();
    for (int i = 0; i < selectedBoxes.getNumSelected(); i++)
        selectedBoxes.refreshSizingHandles(selectedBoxes.getSelectedItem(i));
}

// ---- the sizing square ----

BoxSizingComponent::BoxSizingComponent(BoxComponent *owner, unsigned kind, unsigned position)
    : ZoomableComponent(owner ? owner->zoomState() : nullptr), kind(kind), position(position), box(owner)
{
    setName("BoxSizingComponent");
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // Listening to the box lets the square follow it, through componentMovedOrResized. The
    // destructor unregisters, unless the box is already gone.
    if (owner)
        owner->addComponentListener(this);
    // kind selects the cursor and the edges that a drag resizes, while position alone decides
    // where the square sits.
    switch (kind) {
    case 0: case 4: setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor); break;
    case 2: case 6: setMouseCursor(juce::MouseCursor::BottomLeftCornerResizeCursor); break;
    case 3: case 7: setMouseCursor(juce::MouseCursor::LeftRightResizeCursor); break;
    default: setMouseCursor(juce::MouseCursor::UpDownResizeCursor); break;
    }
    PatcherComponent *pc = owner ? owner->patcherComponent() : nullptr;
    if (pc && pc->handleLayer) {
        setVisible(true);
        pc->handleLayer->addAndMakeVisible(this);
        toFront(false);
        updateTransform();
    }
}

BoxSizingComponent::~BoxSizingComponent()
{
    if (BoxComponent *b = box.getComponent())
        b->removeComponentListener(this);
}

double BoxSizingComponent::handleSide() const
{
    return sizing_handle_side(zoomState() ? zoomState()->zoom : 1.0);
}

void BoxSizingComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    const double s = handleSide();
    *width = *height = s;
    BoxComponent *b = box.getComponent();
    if (!b) {
        *x = *y = 0;
        return;
    }
    double bx = 0, by = 0, bw = 0, bh = 0;
    b->getRectInView(&bx, &by, &bw, &bh);
    // the box component reaches 7 units beyond its box on every side
    bx += 7;
    by += 7;
    bw -= 14;
    bh -= 14;
    kiv_jboxdrawparams dp{};
    // Half the border thickness puts the square's centre on the middle of the border line: a
    // border of 2 gives an inset of 1. If the draw parameters cannot be had, the box's bare edge
    // is used.
    const double border = jbox_getdrawparams(b->box(), &dp) == 0 ? dp.d_borderthickness / 2.0 : 0.0;
    double ox = 0, oy = 0;
    sizing_handle_offset(int(position), bw, bh, border, s, &ox, &oy);
    *x = bx + ox;
    *y = by + oy;
}

void BoxSizingComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &t)
{
    const float s = float(handleSide());
    juce::Path p;
    // Inset by half a unit so that the outline, 1 wide, stays inside the component: for a side of
    // 8 the path runs from 0.5 to 7.5.
    p.addRectangle(0.5f, 0.5f, s - 1, s - 1);
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillPath(p, t);
    BoxComponent *b = box.getComponent();
    PatcherComponent *pc = b ? b->patcherComponent() : nullptr;
    const bool presentation = pc && pc->isPresentation();
    g.setColour(juce::Colours::black.withAlpha(presentation ? 1.0f : 0.5f));
    g.strokePath(p, juce::PathStrokeType(1.0f), t);
}

void BoxSizingComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    updateTransform();
}

void BoxSizingComponent::mouseEnter(const juce::MouseEvent &)
{
    if (!preferences_getlong(S("layoutbubbles")))
        return;
    std::string headline, text;
    // If no clue text is found, the display is left as it is.
    if (kiv::floating::clue_lookup(S("jpatcher"), S("growbox"), headline, text))
        desktop_overlays().clue(true, headline.c_str(), text.c_str());
}

void BoxSizingComponent::mouseExit(const juce::MouseEvent &)
{
    desktop_overlays().clue(true, "", "");
}

void BoxSizingComponent::mouseDown(const juce::MouseEvent &e)
{
    BoxComponent *b = box.getComponent();
    // The view does the resizing. The event is converted to the box's coordinates first, because
    // its position is relative to this small square.
    if (PatcherComponent *pc = b ? b->patcherComponent() : nullptr)
        pc->boxMouseDown(e.getEventRelativeTo(b), b, 4, int(kind), false);
}

void BoxSizingComponent::mouseDrag(const juce::MouseEvent &e)
{
    BoxComponent *b = box.getComponent();
    PatcherComponent *pc = b ? b->patcherComponent() : nullptr;
    if (!pc)
        return;
    // the resize takes this square's edges
    if (!pc->sizing && e.mouseWasDraggedSinceMouseDown())
        pc->beginSizingSelection(int(kind));
    pc->boxMouseDrag(e.getEventRelativeTo(b), b);
}

void BoxSizingComponent::mouseUp(const juce::MouseEvent &e)
{
    BoxComponent *b = box.getComponent();
    // Passed on even when no drag took place, so each press handed to the view also gets its
    // release.
    if (PatcherComponent *pc = b ? b->patcherComponent() : nullptr)
        pc->boxMouseUp(e.getEventRelativeTo(b), b);
}

// Snapping while boxes are moved or resized: the view's snap switches, the
// box query the alignment engine reads, the sizing listener that applies
// the engine's result, shows the guides, and the layout texts in the bubble
// or the clue window, and the guide component itself.
#include "patcherview/PatcherComponent.h"
#include "patcherview/surface_reads.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "graphics/colours/jcolor.h"
#include "graphics/widgets/bubble_message.h"
#include "patcherview/AlignmentGuideComponent.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/alignment.h"
#include "patcherview/surface_seams.h"
#include "ui/windows/menubar.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

// Corrects the boxes' rectangles at each step of a move or resize and reports the outcome to the
// user. A gesture arrives as a began call, any number of steps and an ended call. Each step hands
// the current rectangles to align_boxes through a SurfaceQuery, writes the result back as box
// attributes, and reads them again for the text. Patching and presentation take the same path and
// differ in the attribute that rect_attr picks. The listener keeps the guides, the bubble and the
// last text between steps, while the query is built anew each time.
int patcherview_fadetime();

using namespace kiv::patcherview;

using kiv::patcherview::attr_long;
using kiv::patcherview::prop;

namespace {

struct SizingSyms {
    kiv_symbol *patching_rect, *presentation_rect, *gridsnap, *snaptoobjects, *layoutbubbles, *boxsnapmargin,
        *description, *nogrow, *growy, *growboth, *openrect, *devicewidth, *getvisiblecanvasrect, *alignmentguide;
};

const SizingSyms &zsyms()
{
    // The values must follow the order of the struct's fields. All are symbol pointers, so a
    // swapped pair would still compile and read the wrong attribute. Being a local static, the
    // table is filled at the first call, not at load time.
    static const SizingSyms s{gensym("patching_rect"), gensym("presentation_rect"),  gensym("gridsnap"),
                              gensym("snaptoobjects"), gensym("layoutbubbles"),      gensym("patcher_boxsnapmargin"),
                              gensym("description"),   gensym("nogrow"),             gensym("growy"),
                              gensym("growboth"),      gensym("openrect"),           gensym("devicewidth"),
                              gensym("getvisiblecanvasrect"), gensym("alignmentguide")};
    return s;
}

bool layout_bubbles()
{
    return preferences_getlong(zsyms().layoutbubbles) != 0;
}

bool intersects(const kiv_rect &a, const kiv_rect &b)
{
    // The comparisons are strict, so rectangles that only touch do not intersect: one spanning 0
    // to 10 and one starting at 10 give 10 < 10, which is false.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

kiv_symbol *rect_attr(PatcherComponent &c)
{
    return c.isPresentation() ? zsyms().presentation_rect : zsyms().patching_rect;
}

kiv_rect box_rect(void *box, kiv_symbol *attr)
{
    // Starts at zero so that the result is defined even if the attribute cannot be read.
    kiv_rect r{0, 0, 0, 0};
    object_attr_get_rect(box, attr, &r);
    return r;
}

// The engine's view of a surface: boxes that do not move, in the visible
// part of the view, and the cords at a box.
class SurfaceQuery final : public AlignmentQuery {
public:
    // Remembers the boxes being moved, so that they are not offered as something to align to. The
    // attribute is picked once, so all rectangles from one query belong to the same mode.
    SurfaceQuery(PatcherComponent &pc, const std::vector<BoxComponent *> &moved) : pc_(pc), attr_(rect_attr(pc))
    {
        for (BoxComponent *c : moved)
            moved_.insert(c->box());
    }
    kiv_rect rect(void *box) override { return box_rect(box, attr_); }
    // Collected at the first call and then reused for the life of the query. visibleRead_ is a
    // flag of its own because an empty list is a valid result that should not be collected again.
    const std::vector<AlignBox> &visibleBoxes() override
    {
        if (visibleRead_)
            return visible_;
        visibleRead_ = true;
        kiv_rect v{0, 0, 0, 0};
        void *view = pc_.view;
        const bool limit = view && !object_isnogood(view) && zgetfn(view, zsyms().getvisiblecanvasrect);
        if (limit)
            object_method(view, zsyms().getvisiblecanvasrect, &v);
        for (const auto &c : pc_.boxComponents) {
            if (moved_.count(c->box()) || !c->isVisible())
                continue;
            const kiv_rect r = rect(c->box());
            // A box counts when the view cannot name its visible part, when the box overlaps that
            // part, or when the part came back with neither width nor height, which is taken as no
            // limit.
            if (!limit || intersects(r, v) || (v.width <= 0 && v.height <= 0))
                visible_.push_back({c->box(), r});
        }
        return visible_;
    }
    // Unlike visibleBoxes, this looks through the whole surface on each call and is not held to
    // the visible part of the view.
    void boxesInRect(const kiv_rect &r, std::vector<AlignBox> &out) override
    {
        for (const auto &c : pc_.boxComponents) {
            if (moved_.count(c->box()) || !c->isVisible())
                continue;
            const kiv_rect b = rect(c->box());
            if (intersects(b, r))
                out.push_back({c->box(), b});
        }
    }
    // Describes each cord from the side of the given box. Presentation mode yields no cords.
    void cords(void *box, std::vector<AlignCord> &out) override
    {
        if (pc_.isPresentation() || !pc_.patcher)
            return;
        for (void *l = jpatcher_get_firstline(pc_.patcher); l; l = jpatchline_get_nextline(l)) {
            void *b1 = jpatchline_get_box1(l), *b2 = jpatchline_get_box2(l);
            if (b1 != box && b2 != box)
                continue;
            double sx = 0, sy = 0, ex = 0, ey = 0;
            jpatchline_get_startpoint(l, &sx, &sy);
            jpatchline_get_endpoint(l, &ex, &ey);
            AlignCord c;
            // A cord runs from an outlet of box1 to an inlet of box2, so at box2 the own end is
            // the cord's end point and at box1 its start point. A cord from a box to itself is
            // listed once, as an inlet.
            c.inlet = b2 == box;
            c.pin = long(c.inlet ? jpatchline_get_inletnum(l) : jpatchline_get_outletnum(l));
            c.ownX = c.inlet ? ex : sx;
            c.ownY = c.inlet ? ey : sy;
            c.otherX = c.inlet ? sx : ex;
            c.otherY = c.inlet ? sy : ey;
            // Tells whether the box at the far end moves along in this gesture.
            c.otherMoved = moved_.count(c.inlet ? b1 : b2) != 0;
            c.midpoints = long(jpatchline_get_nummidpoints(l));
            out.push_back(c);
        }
    }
    long pinCount(void *box, bool inlets) override
    {
        kiv_jbox *b = static_cast<kiv_jbox *>(box);
        if (!inlets)
            return long(jbox_countoutlets(b));
        // An undrawn first inlet is left out: 3 inlets count as 2 when drawfirstin is off.
        return long(jbox_countinlets(b)) - (jbox_get_drawfirstin(b) ? 0 : 1);
    }
    double gridSize(bool vertical) override
    {
        double x = 0, y = 0;
        // Without a patcher, or when the grid cannot be read, the size is 0.
        if (!pc_.patcher || jpatcher_get_gridsize(pc_.patcher, &x, &y) != 0)
            return 0;
        return vertical ? y : x;
    }

private:
    PatcherComponent &pc_;
    kiv_symbol *attr_;
    std::unordered_set<void *> moved_;
    std::vector<AlignBox> visible_;
    bool visibleRead_ = false;
};

std::vector<kiv_atom> box_atoms(const std::vector<BoxComponent *> &list)
{
    std::vector<kiv_atom> out(list.size());
    for (size_t i = 0; i < list.size(); i++)
        atom_setobj(&out[i], list[i]->box());
    return out;
}

kiv_rect bounds_of(const std::vector<BoxComponent *> &list, kiv_symbol *attr)
{
    kiv_rect u{0, 0, 0, 0};
    bool any = false;
    for (BoxComponent *c : list) {
        const kiv_rect r = box_rect(c->box(), attr);
        kiv::patcherview::rect_join(u, r, any);
    }
    return u;
}

const char *description_of(void *box)
{
    // Asks whether the attribute exists before reading it. The result is an empty text rather than
    // null, so callers can use it unchecked.
    kiv_symbol *d = object_attr_get(box, zsyms().description) ? object_attr_getsym(box, zsyms().description) : nullptr;
    return d && d->name ? d->name : "";
}

const char *title_tr(const char *t)
{
    return symbol_tr(gensym(t))->name;
}

} // namespace

// ---- the snap switches ----

void PatcherComponent::getSnapSettings(bool *gridSnap, bool *snapToObjects)
{
    bool grid = attr_long(view, zsyms().gridsnap) != 0, objects = attr_long(view, zsyms().snaptoobjects) != 0;
    const juce::ModifierKeys mods = input_state().modifiers();
    // Shift turns all snapping off, but only while a single selected box is being moved. It is
    // tested before Ctrl, so it wins when both are held.
    if (mods.isShiftDown() && moving && selectedBoxes.getNumSelected() == 1) {
        grid = objects = false;
    } else if (mods.isCtrlDown()) {
        // Ctrl is not a plain inversion of each switch: with both off it turns object snapping on,
        // and with either on it turns both off. Grid on and objects off therefore becomes no
        // snapping, not object snapping.
        if (!grid && !objects)
            objects = true;
        else
            grid = objects = false;
    }
    if (gridSnap)
        *gridSnap = grid;
    if (snapToObjects)
        *snapToObjects = objects;
}

// ---- the guide ----

AlignmentGuideComponent::AlignmentGuideComponent(PatcherZoomState *zoom, double x1, double y1, double x2, double y2)
    : ZoomableComponent(zoom), x1(x1), y1(y1), x2(x2), y2(y2)
{
    // Lets clicks through to whatever lies below the guide.
    setInterceptsMouseClicks(false, false);
    setName("AlignmentGuideComponent");
}

void AlignmentGuideComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    // The ends may come in either order. A line has no thickness, so the flat side becomes 1: from
    // (40, 90) to (40, 10) the rectangle is at 40, 10 with width 1 and height 80.
    const double w = std::fabs(x1 - x2), h = std::fabs(y1 - y2);
    *x = std::min(x1, x2);
    *y = std::min(y1, y2);
    *width = w > 0 ? w : 1.0;
    *height = h > 0 ? h : 1.0;
}

juce::uint32 AlignmentGuideComponent::guideColour()
{
    kiv_jrgba c{0, 0, 0, 0}, off{0, 0, 0, 0};
    // An unknown colour gives 0, which is fully transparent, so the guide then paints nothing.
    if (!jcolor_lookupentry(zsyms().alignmentguide) || jcolor_getcolor(zsyms().alignmentguide, &c, &off) != 0)
        return 0;
    // Clamping keeps values outside 0 to 1 from wrapping round in the byte. The fraction is cut
    // off: 0.5 gives 127.
    auto byte = [](double v) { return juce::uint8(std::clamp(v, 0.0, 1.0) * 255.0); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha)).getARGB();
}

void AlignmentGuideComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    g.fillAll(juce::Colour(guideColour()));
}

// ---- the sizing listener ----

SizingPatcherComponentListener::~SizingPatcherComponentListener()
{
    dismissLayoutBubble();
    xGuide.reset();
    yGuide.reset();
    stopTimer();
}

void SizingPatcherComponentListener::began(PatcherComponent &c, bool mouse)
{
    owner = &c;
    // A timer left running by an earlier gesture without the mouse must not fire into this one.
    stopTimer();
    removeGuides(false);
    // Has to be set before the first step, since moveStep chooses its reference box by it and
    // ended decides by it how the guides go.
    byMouse = mouse;
    if (layout_bubbles())
        showLayoutBubble();
}

void SizingPatcherComponentListener::ended()
{
    if (layout_bubbles())
        dismissLayoutBubble();
    else
        desktop_overlays().clue(true, "", "");
    // After a mouse gesture the guides fade at once. Otherwise they are held for guideHoldTime, so
    // that they can be seen after a short step.
    if (byMouse)
        removeGuides(true);
    else
        startTimer(guideHoldTime);
}

void SizingPatcherComponentListener::moveBegan(PatcherComponent &c, bool mouse)
{
    began(c, mouse);
}

void SizingPatcherComponentListener::resizeBegan(PatcherComponent &c, bool mouse)
{
    began(c, mouse);
}

void SizingPatcherComponentListener::moveEnded(PatcherComponent &)
{
    ended();
}

void SizingPatcherComponentListener::resizeEnded(PatcherComponent &)
{
    ended();
}

void SizingPatcherComponentListener::showText(const kiv_rect &bounds, const char *title, const std::string &text)
{
    lastText = text;
    // When the bubble is switched on but no longer exists, the text goes to the clue window
    // instead.
    if (layout_bubbles() && layoutBubble)
        updateLayoutBubble(bounds, text.c_str());
    else
        desktop_overlays().clue(true, title_tr(title), text.c_str());
}

// Picks one reference box, lets alignBoxes snap the whole group by it, then describes the move.
// Without the mouse the first box is the reference. With it, the box under the pointer is,
// provided it is selected and part of the move.
void SizingPatcherComponentListener::moveStep(PatcherComponent &c)
{
    owner = &c;
    const std::vector<BoxComponent *> list = c.transformBoxes;
    if (list.empty())
        return;
    kiv_symbol *attr = rect_attr(c);
    const kiv_rect bounds = bounds_of(list, attr);
    BoxComponent *ref = nullptr;
    if (!byMouse) {
        ref = list.front();
    } else {
        auto *hover = dynamic_cast<BoxComponent *>(c.hoverTarget);
        // Without a box as the hover target a mouse step does nothing, neither snapping nor text.
        if (!hover)
            return;
        if (hover->isSelected() && std::find(list.begin(), list.end(), hover) != list.end()) {
            ref = hover;
        } else {
            // Otherwise the box whose corner lies nearest the top left of the group's bounds is
            // used. For boxes at (0, 50) and (30, 0) the bounds start at (0, 0), the distances are
            // 50 and 30, and the second box wins.
            double best = 0;
            for (BoxComponent *b : list) {
                const kiv_rect r = box_rect(b->box(), attr);
                const double d = std::hypot(r.x - bounds.x, r.y - bounds.y);
                if (!ref || d < best) {
                    ref = b;
                    best = d;
                }
            }
        }
    }
    std::vector<kiv_atom> atoms = box_atoms(list);
    alignBoxes(c, kiv_atom_long(atoms.size()), atoms.data(), ref->box(), kiv::patcherview::kAlignMoveMask);
    // Read again after alignBoxes, so the text gives the snapped position. The offset is taken
    // from the start properties: from 100 to 130 it is 30.
    const kiv_rect r = box_rect(ref->box(), attr);
    const std::string text = align_move_text(int(list.size()), description_of(ref->box()), r.x - prop(*ref, "start_x"),
                                             r.y - prop(*ref, "start_y"), r.x, r.y);
    // Without the mouse the text is only kept in lastText, not shown.
    if (!byMouse) {
        lastText = text;
        return;
    }
    // The bounds are worked out a second time because snapping may have moved the boxes since the
    // first.
    showText(bounds_of(list, attr), list.size() == 1 ? "Move Object" : "Move Objects", text);
}

// The box under the pointer is the reference for snapping, and the mask follows the handle being
// dragged. The text, however, describes the first box of the list, with its change measured from
// the size stored at the start.
void SizingPatcherComponentListener::resizeStep(PatcherComponent &c)
{
    owner = &c;
    const std::vector<BoxComponent *> list = c.transformBoxes;
    if (list.empty())
        return;
    kiv_symbol *attr = rect_attr(c);
    auto *ref = dynamic_cast<BoxComponent *>(c.hoverTarget);
    if (!ref)
        return;
    std::vector<kiv_atom> atoms = box_atoms(list);
    alignBoxes(c, kiv_atom_long(atoms.size()), atoms.data(), ref->box(), align_mask_for_handle(c.sizingHandle));
    BoxComponent *first = list.front();
    const kiv_rect r = box_rect(first->box(), attr);
    const std::string text =
        align_size_text(int(list.size()), description_of(first->box()), jbox_get_growboth(first->box()) != 0,
                        r.width - prop(*first, "start_width"), r.height - prop(*first, "start_height"), r.width,
                        r.height);
    showText(bounds_of(list, attr), list.size() == 1 ? "Size Object" : "Size Objects", text);
}

void SizingPatcherComponentListener::windowGuideDragBegan(PatcherComponent &c)
{
    owner = &c;
    if (layout_bubbles())
        showLayoutBubble();
}

void SizingPatcherComponentListener::windowGuideDragStep(PatcherComponent &c)
{
    owner = &c;
    const double sw = c.guideStartRect.width, sh = c.guideStartRect.height;
    const kiv_rect open = c.patcher ? box_rect(c.patcher, zsyms().openrect) : kiv_rect{0, 0, 0, 0};
    double w = open.width;
    const double h = open.height;
    // When the device width is what is dragged, it replaces the window's own width; a patcher
    // without that attribute counts as 0. The height comes from openrect in either case.
    if (c.guideDeviceWidth)
        w = c.patcher && object_attr_get(c.patcher, zsyms().devicewidth)
                ? object_attr_getfloat(c.patcher, zsyms().devicewidth)
                : 0;
    const std::string text =
        align_window_text(c.guideRightEdge, c.guideBottomEdge, c.guideDeviceWidth, w - sw, h - sh, w, h);
    lastText = text;
    // Same choice as in showText, but the bubble's rectangle is made from the window size, since
    // no box is involved.
    if (layout_bubbles() && layoutBubble)
        updateLayoutBubble(align_window_bubble_rect(w, h), text.c_str());
    else
        desktop_overlays().clue(true, title_tr("Initial Window Size"), text.c_str());
}

void SizingPatcherComponentListener::windowGuideDragEnded(PatcherComponent &)
{
    if (layout_bubbles())
        dismissLayoutBubble();
    else
        desktop_overlays().clue(true, "", "");
}

// Snaps the given boxes as a group: the engine works out one result from the reference box, and
// that result is then applied to each box's own rectangle.
void SizingPatcherComponentListener::alignBoxes(PatcherComponent &c, kiv_atom_long n, kiv_atom *boxes,
                                                void *reference, long mask)
{
    if (n <= 0 || !boxes || !reference)
        return;
    bool grid = false, objects = false;
    c.getSnapSettings(&grid, &objects);
    // Comes before the test of the switches, so that guides from the previous step vanish when
    // snapping is turned off in the middle of a gesture.
    removeGuides(false);
    if (!grid && !objects)
        return;
    AlignInput in;
    in.reference = reference;
    in.mask = mask;
    in.byMouse = byMouse;
    in.gridSnap = grid;
    in.objectSnap = objects;
    in.margin = double(preferences_getlong(zsyms().boxsnapmargin));
    // The boxes left out as alignment targets are those in transformBoxes, while the ones written
    // below come from the caller's list. Both steps in this file pass the same boxes for the two.
    SurfaceQuery q(c, c.transformBoxes);
    const AlignResult res = align_boxes(q, in);
    auto guide = [&](const AlignGuide &g) -> std::unique_ptr<juce::Component> {
        if (!g.shown)
            return nullptr;
        auto gc = std::make_unique<AlignmentGuideComponent>(c.transform.get(), g.x1, g.y1, g.x2, g.y2);
        // The guide gets its parent before updateTransform places it. The returned pointer is the
        // owner, as the layer does not delete its children.
        gc->setVisible(true);
        c.guideLayer->addAndMakeVisible(gc.get());
        gc->updateTransform();
        return gc;
    };
    xGuide = guide(res.xGuide);
    yGuide = guide(res.yGuide);
    // The guides are already up at this point, so they show even when the result asks for no
    // change.
    if (!res.apply)
        return;
    kiv_symbol *attr = rect_attr(c);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *box = atom_getobj(boxes + i);
        // Boxes without a component on this surface are passed over.
        if (!box || !c.getBoxComponent(box))
            continue;
        const kiv_rect r = box_rect(box, attr);
        // The box's own growth rules go in with the shared result, so two boxes in one group can
        // end up changed differently.
        const kiv_rect o = align_apply_rect(r, jbox_get_nogrow(box) != 0, jbox_get_growy(box) != 0,
                                            jbox_get_growboth(box) != 0, res);
        BoxComponent *bc = c.getBoxComponent(box);
        // A box that carries a starting font size has its text scaled along with the rectangle.
        // The others get just the rectangle, set through the attribute as x, y, width and height.
        if (bc && bc->getProperties().contains("start_fontsize")) {
            jbox_setrect_scalefontsize(static_cast<kiv_jbox *>(box), attr, &o);
        } else {
            kiv_atom a[4];
            atom_setfloat(a, o.x);
            atom_setfloat(a + 1, o.y);
            atom_setfloat(a + 2, o.width);
            atom_setfloat(a + 3, o.height);
            object_attr_setvalueof(box, attr, 4, a);
        }
    }
}

void SizingPatcherComponentListener::showLayoutBubble()
{
    // Sends an older bubble away first, so that one at most is tracked at a time.
    dismissLayoutBubble();
    layoutBubble = desktop_overlays().newLayoutBubble();
}

void SizingPatcherComponentListener::dismissLayoutBubble()
{
    // The bubble deletes itself when its fade is over, so it is only let go here and must not be
    // deleted. If it is already gone, the cast gives null and nothing is called.
    if (auto *b = dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(layoutBubble.getComponent()))
        b->fadeOutAndDelete();
    layoutBubble = nullptr;
}

void SizingPatcherComponentListener::updateLayoutBubble(const kiv_rect &r, const char *text)
{
    auto *b = dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(layoutBubble.getComponent());
    // The conversion below needs the component, so owner must have been set by a began call or a
    // step.
    if (!b || !owner)
        return;
    // Both corners go from patcher to canvas to screen coordinates, so the bubble's target follows
    // zoom and scrolling.
    const juce::Point<int> p1 = owner->patcherToCanvas(r.x, r.y), p2 = owner->patcherToCanvas(r.x + r.width,
                                                                                              r.y + r.height);
    const juce::Point<int> s1 = owner->layerToScreen(p1.x, p1.y), s2 = owner->layerToScreen(p2.x, p2.y);
    b->setMessage(juce::String::fromUTF8(text));
    // Leaves 10 pixels free on each side: corners at (100, 100) and (200, 150) give a rectangle at
    // 90, 90 of 120 by 70. The lower limit of 0 keeps a reversed pair from giving a negative size.
    b->setPosition(juce::Rectangle<int>(s1.x - 10, s1.y - 10, std::max(0, s2.x - s1.x + 20),
                                        std::max(0, s2.y - s1.y + 20)));
    b->fadeIn();
}

void SizingPatcherComponentListener::removeGuides(bool fade)
{
    for (std::unique_ptr<juce::Component> *g : {&yGuide, &xGuide}) {
        if (!*g)
            continue;
        const int ms = patcherview_fadetime();
        if (fade && ms > 0 && (*g)->isShowing())
            juce::Desktop::getInstance().getAnimator().fadeOut(g->get(), ms);
        g->reset();
    }
}

// Moving the selection, resizing boxes by a handle and committing either as
// one undo step, and the lasso's selection by rectangle.
#include "patcherview/PatcherComponent.h"
#include "patcherview/surface_reads.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_interfaces.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cmath>
#include <string>

using kiv::patcherview::attr_long;
using kiv::patcherview::prop;

namespace {

// The members are filled by position from the list in vsyms(). They all have the same type, so a
// name added or moved in only one of the two places still compiles and silently pairs members with
// the wrong symbols.
struct MoveSyms {
    kiv_symbol *patching_rect, *presentation_rect, *ismappingenabled, *things, *box, *boxes, *startmoveboxes,
        *endmoveboxes, *nummidpoints, *nogrow, *growboth, *growy, *fontsize, *colorattrname, *color,
        *getvisiblecanvasrect, *background;
};

// The table is a function-local static, so the symbols are looked up on the first call and every
// later call returns the same table.
const MoveSyms &vsyms()
{
    static const MoveSyms s{gensym("patching_rect"),  gensym("presentation_rect"), gensym("ismappingenabled"),
                            gensym("things"),         gensym("box"),               gensym("boxes"),
                            gensym("startmoveboxes"), gensym("endmoveboxes"),      gensym("nummidpoints"),
                            gensym("nogrow"),         gensym("growboth"),          gensym("growy"),
                            gensym("fontsize"),       gensym("colorattrname"),     gensym("color"),
                            gensym("getvisiblecanvasrect"), gensym("background")};
    return s;
}

// Each coordinate is rounded to float precision before it goes into the atom, so 0.1 is stored as
// roughly 0.100000001. The font scaling branch of sizeBoxesBy rounds the same way, which keeps
// both resize paths on the same values.
void set_rect(void *box, kiv_symbol *attr, double x, double y, double w, double h)
{
    kiv_atom a[4];
    atom_setfloat(a, double(float(x)));
    atom_setfloat(a + 1, double(float(y)));
    atom_setfloat(a + 2, double(float(w)));
    atom_setfloat(a + 3, double(float(h)));
    object_attr_setvalueof(box, attr, 4, a);
}

void notify_view(void *view, kiv_symbol *msg)
{
    if (view && !object_isnogood(view))
        object_notify(view, msg, nullptr);
}

// Clears the per-box state of one gesture. A start_fontsize left behind would be taken by the next
// resize as its own starting size, because sizeBoxesBy stores a new one only while the property
// reads 0.
void remove_start_props(juce::Component &c)
{
    for (const char *n : {"start_x", "start_y", "start_width", "start_height", "start_fontsize", "start_patching_x",
                          "start_patching_y", "start_patching_width", "start_patching_height"})
        c.getProperties().remove(juce::Identifier(n));
}

} // namespace

// ---- moving ----

void PatcherComponent::beginMoveSelection(bool byMouse)
{
    if (attr_long(view, vsyms().ismappingenabled))
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    getSelectedBoxesAsAtoms(&ac, &av);
    moveByMouse = byMouse; // (for the listeners told that the move began)
    beginMove(ac, av, symbol_tr(gensym("Move"))->name);
    moveByMouse = true;
    // The atom array belongs to this method. It can be freed here because beginMove keeps the
    // components it finds in transformBoxes, not the atoms.
    sysmem_freeptr(av);
}

void PatcherComponent::beginMove(kiv_atom_long argc, kiv_atom *argv, const char *action)
{
    const MoveSyms &s = vsyms();
    // A call during a running move acts as a toggle: it commits that move and returns without
    // starting another. beginSizing differs, since it ends the running resize and then starts the
    // new one.
    if (moving) {
        endMove();
        return;
    }
    kiv_symbol *attr = isPresentation() ? s.presentation_rect : s.patching_rect;
    // A transaction that is already open is reused and keeps its label. Otherwise the label is the
    // action plus a translated noun, falling back to English, so one box gives "Move box" and two
    // give "Move boxes". commitTransformedBoxes closes the transaction.
    if (!transactionOpen) {
        const char *noun = nullptr;
        interfaces_lookup(s.things, argc < 2 ? s.box : s.boxes, &noun);
        const std::string label = std::string(action ? action : "Move") + " " +
                                  (noun ? noun : (argc < 2 ? "box" : "boxes"));
        jpatchercontroller_begintransactionname(controller, label.c_str());
        transactionOpen = true;
    }
    for (kiv_atom_long i = argc; argv && i-- > 0;) {
        BoxComponent *c = boxFromAtom(argv[i]);
        kiv_rect r{0, 0, 0, 0};
        // Atoms without a component, or whose box has no readable rectangle in the current layout,
        // are left out of the gesture. Every entry in transformBoxes therefore had a start
        // rectangle stored.
        if (!c || object_attr_get_rect(c->box(), attr, &r) != 0)
            continue;
        kiv::patcherview::store_start(*c, r);
        // a duplicate in the presentation moves in the patching layout too,
        // from where it stands there
        if (kiv_rect q{0, 0, 0, 0}; attr != s.patching_rect && object_attr_get_rect(c->box(), s.patching_rect, &q) == 0) {
            c->getProperties().set("start_patching_x", q.x);
            c->getProperties().set("start_patching_y", q.y);
            c->getProperties().set("start_patching_width", q.width);
            c->getProperties().set("start_patching_height", q.height);
        }
        transformBoxes.push_back(c);
        c->repaint();
    }
    moving = firstMoveStep = true;
    transformRunning = true;
    setLayerChildrenVisible(handleLayer.get(), false);
    // Listeners are called from last to first, so one that removes itself during the callback does
    // not shift the entries still to be visited.
    for (size_t i = listeners.size(); i-- > 0;)
        listeners[i]->moveBegan(*this, moveByMouse);
    notify_view(view, s.startmoveboxes);
    moveMarker = true;
}

// dx and dy are the total distance since the move began, not the distance since the last call.
// Each position is computed from the stored start, so a box starting at x 100 and given dx 5, then
// dx 12, ends at 112 and rounding does not build up.
void PatcherComponent::moveSelectionBy(double dx, double dy)
{
    const MoveSyms &s = vsyms();
    if (!moving || transformBoxes.empty())
        return;
    const juce::ModifierKeys mods = kiv::patcherview::input_state().modifiers();
    // Shift without Ctrl holds the move to its larger axis while the smaller offset is under 10.
    // An offset of (40, 6) becomes (40, 0), but (40, 12) keeps both parts. Equal offsets count as
    // horizontal, so (5, 5) becomes (5, 0).
    if (mods.isShiftDown() && !mods.isCtrlDown()) {
        if (std::fabs(dy) > std::fabs(dx)) {
            if (std::fabs(dx) < 10.0)
                dx = 0;
        } else if (std::fabs(dy) < 10.0) {
            dy = 0;
        }
    }
    const bool presentation = isPresentation();
    // An ordinary move writes only the rectangle of the layout being shown. After a duplication
    // both rectangles are written, so the copies move in both layouts.
    const bool patching = !presentation || duplicated;
    const bool both = presentation || duplicated;
    kiv_rect before{0, 0, 0, 0};
    // Read before any rectangle is written. The difference from the same box afterwards gives the
    // distance of this single step, which the cord midpoints need because they are shifted by
    // increments.
    object_attr_get_rect(transformBoxes.front()->box(), s.patching_rect, &before);
    for (BoxComponent *c : transformBoxes) {
        for (kiv_symbol *attr : {s.patching_rect, s.presentation_rect}) {
            if ((attr == s.patching_rect && !patching) || (attr == s.presentation_rect && !both))
                continue;
            kiv_rect r{0, 0, 0, 0};
            if (object_attr_get_rect(c->box(), attr, &r) != 0)
                continue;
            const juce::NamedValueSet &p = c->getProperties();
            // Only the patching rectangle of a move made in the presentation starts from the
            // start_patching values. Every other combination starts from start_x and start_y.
            const bool other = presentation && attr == s.patching_rect;
            const char *kx = other ? "start_patching_x" : "start_x", *ky = other ? "start_patching_y" : "start_y";
            const double x = p.contains(kx) ? double(p[kx]) : r.x;
            const double y = p.contains(ky) ? double(p[ky]) : r.y;
            set_rect(c->box(), attr, x + dx, y + dy, r.width, r.height);
        }
    }
    for (size_t i = listeners.size(); i-- > 0;)
        listeners[i]->moveStep(*this);
    if (patching) {
        kiv_rect after{0, 0, 0, 0};
        object_attr_get_rect(transformBoxes.front()->box(), s.patching_rect, &after);
        const double sx = after.x - before.x, sy = after.y - before.y;
        // The moved boxes are marked in a temporary set so that each cord end can be tested
        // against it. The pop must wait until the cord loop has finished, which is why the cords
        // are collected first and shifted afterwards.
        jpatcher_box_pushtemp(patcher);
        for (BoxComponent *c : transformBoxes) {
            kiv_atom a;
            atom_setobj(&a, c->box());
            jpatcher_box_marktemp(patcher, 1, &a);
        }
        std::vector<void *> bent;
        for (const auto &cc : cordComponents) {
            void *l = cc->getObject();
            void *b1 = jpatchline_get_box1(l), *b2 = jpatchline_get_box2(l);
            // Midpoints follow only when both ends of the cord are moving. A cord with one end
            // outside the selection keeps its bends where they are.
            if (b1 && b2 && jpatcher_box_ismarked(patcher, b1) && jpatcher_box_ismarked(patcher, b2) &&
                attr_long(l, s.nummidpoints) > 0)
                bent.push_back(l);
        }
        jpatcher_box_pop(patcher);
        // The boxes go to start plus total, but midpoints take the step alone. If dx was 5 on the
        // last call and is 12 now, they shift by 7.
        if (sx != 0 || sy != 0)
            for (void *l : bent) {
                kiv_atom line;
                atom_setobj(&line, l);
                jpatchercontroller_offsetmidpoints(controller, firstMoveStep ? 1 : 0, nullptr, &line, sx, sy);
            }
    }
    firstMoveStep = false;
    updateDragoverFeedback(false);
}

// Listeners hear of the end while moving is still set and the start properties still exist; the
// commit then records and removes them. The commit also runs when no move is active, which closes
// a transaction left open.
void PatcherComponent::endMove()
{
    updateDragoverFeedback(true);
    if (moving) {
        for (size_t i = listeners.size(); i-- > 0;)
            listeners[i]->moveEnded(*this);
        moving = false;
    }
    notify_view(view, vsyms().endmoveboxes);
    moveMarker = false;
    commitTransformedBoxes();
    setLayerChildrenVisible(handleLayer.get(), true);
    for (int i = 0; i < selectedCords.getNumSelected(); i++)
        selectedCords.getSelectedItem(i)->repaint();
}

// ---- resizing ----

void PatcherComponent::constrainAspect(int handle, double *x1, double *y1, double *x2, double *y2,
                                       const kiv_rect &o)
{
    const double x = o.x, y = o.y, w = o.width, h = o.height;
    // A box without an area has no ratio to keep (a box not yet measured is
    // 0 high): its corners stay as dragged.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return;
    const double ox1 = *x1, oy1 = *y1, ox2 = *x2, oy2 = *y2;
    const double b = y + h;
    // Handles run clockwise from the top left corner: 0, 2, 4 and 6 are corners, while 1, 3, 5 and
    // 7 are the top, right, bottom and left edges.
    switch (handle) {
    case 1:
    case 5: {
        // For the top and bottom edges the height decides, and the change in width is split
        // between both sides. A 100 by 50 box at the origin pulled down to a height of 70 needs a
        // width of 140, so d is 20 and x runs from -20 to 120.
        const double d = ((*y2 - *y1) * w / h - w) / 2;
        *x1 = x - d;
        *x2 = x + w + d;
        break;
    }
    case 3:
    case 7: {
        // For the side edges the width decides and the height grows about the middle. The same 100
        // by 50 box widened to 140 needs a height of 70, so y runs from -10 to 60.
        const double d = ((*x2 - *x1) * h / w - h) / 2;
        *y1 = y - d;
        *y2 = y + h + d;
        break;
    }
    case 0:
        // At a corner, the side that grew more in proportion decides and the other is derived from
        // it, with the opposite corner fixed. Dragging a 100 by 50 box at the origin to x1 -20, y1
        // -5 gives 1000 - 500, which is not negative, so the width of 120 wins and y1 becomes -10.
        if (h * (x - *x1) + w * (*y1 - y) >= 0)
            *y1 = *y2 - (*x2 - *x1) * h / w;
        else
            *x1 = *x2 - (*y2 - *y1) * w / h;
        break;
    case 4:
        // Compares w times the new height with h times the new width. With 100 by 50 dragged to
        // 140 by 60 this is 6000 - 7000, so the width decides and y2 becomes 70.
        if (w * (*y2 - y) + h * (x - *x2) <= 0)
            *y2 = *y1 + (*x2 - *x1) * h / w;
        else
            *x2 = *x1 + (*y2 - *y1) * w / h;
        break;
    case 2:
        // Since y - b equals -h, this is the same comparison with its sign turned round: zero or
        // more means the width decides. The bottom left corner stays fixed.
        if (w * (*y1 - b) + (x - *x2) * (y - b) >= 0)
            *y1 = *y2 - (*x2 - *x1) * h / w;
        else
            *x2 = *x1 + (*y2 - *y1) * w / h;
        break;
    case 6:
        if (w * (*y2 - b) + (x - *x1) * (y - b) <= 0)
            *y2 = *y1 + (*x2 - *x1) * h / w;
        else
            *x1 = *x2 - (*y2 - *y1) * w / h;
        break;
    default: break;
    }
    // If a result overflowed or is not a number, all four corners go back to their dragged values
    // together, so the caller does not get a mix of old and new ones.
    if (!std::isfinite(*x1) || !std::isfinite(*y1) || !std::isfinite(*x2) || !std::isfinite(*y2)) {
        *x1 = ox1;
        *y1 = oy1;
        *x2 = ox2;
        *y2 = oy2;
    }
}

void PatcherComponent::beginSizing(kiv_atom_long count, kiv_atom *boxes, int handle)
{
    // Ending the running resize commits it and closes its transaction, so the new one below
    // becomes an undo step of its own.
    if (sizing)
        endSizing();
    if (!transactionOpen) {
        jpatchercontroller_begintransaction(controller, gensym(count < 2 ? "sizebox" : "sizeboxes"));
        transactionOpen = true;
    }
    kiv_symbol *attr = isPresentation() ? vsyms().presentation_rect : vsyms().patching_rect;
    for (kiv_atom_long i = count; boxes && i-- > 0;) {
        BoxComponent *c = boxFromAtom(boxes[i]);
        kiv_rect r{0, 0, 0, 0};
        if (!c || object_attr_get_rect(c->box(), attr, &r) != 0)
            continue;
        kiv::patcherview::store_start(*c, r);
        transformBoxes.push_back(c);
        c->repaint();
    }
    sizing = true;
    sizingHandle = handle;
    transformRunning = true;
    setLayerChildrenVisible(handleLayer.get(), false);
    for (size_t i = listeners.size(); i-- > 0;)
        listeners[i]->resizeBegan(*this, true);
}

void PatcherComponent::beginSizingSelection(int handle)
{
    if (attr_long(view, vsyms().ismappingenabled))
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    getSelectedBoxesAsAtoms(&ac, &av);
    beginSizing(ac, av, handle);
    sysmem_freeptr(av);
}

// As with moving, dx and dy are totals since the gesture began. Each call rebuilds the rectangle
// from the stored start, so repeated calls do not accumulate.
void PatcherComponent::sizeBoxesBy(double dx, double dy)
{
    const MoveSyms &s = vsyms();
    if (!sizing)
        return;
    const int hd = sizingHandle;
    const bool left = hd == 0 || hd == 6 || hd == 7, right = hd == 2 || hd == 3 || hd == 4;
    const bool top = hd == 0 || hd == 1 || hd == 2, bottom = hd == 4 || hd == 5 || hd == 6;
    const bool shift = kiv::patcherview::input_state().modifiers().isShiftDown();
    kiv_symbol *attr = isPresentation() ? s.presentation_rect : s.patching_rect;
    jpatcher_beginboxmark(patcher);
    for (BoxComponent *c : transformBoxes) {
        kiv_jbox *b = c->box();
        if (attr_long(b, s.nogrow))
            continue;
        const bool growy = attr_long(b, s.growy) != 0, growboth = attr_long(b, s.growboth) != 0;
        // A box with growy but not growboth keeps its ratio even without Shift. Font scaling needs
        // Shift, neither of the two flags, and a fontsize attribute on the box.
        const bool keepRatio = shift || (growy && !growboth);
        const bool fontScaling = shift && !growy && !growboth && object_attr_get(b, s.fontsize);
        // One offset per edge, and edges the handle does not touch stay at 0. Handle 4 moves only
        // the right and bottom edges, while handle 1 moves only the top.
        double dl = left ? dx : 0, dr = right ? dx : 0, dt = top ? dy : 0, db = bottom ? dy : 0;
        const double sx = prop(*c, "start_x"), sy = prop(*c, "start_y"), sw = prop(*c, "start_width"),
                     sh = prop(*c, "start_height");
        double L = 0, T = 0, W = 0, H = 0;
        // The first pass lets the box limit the rectangle and feeds the difference back into the
        // edge offsets; the second rebuilds it from them, reapplying the ratio if it is kept. If
        // the box still objects, its own rectangle is taken as it stands.
        for (int pass = 0; pass < 2; pass++) {
            L = sx + dl;
            T = sy + dt;
            double R = sx + sw + dr, B = sy + sh + db;
            if (keepRatio)
                constrainAspect(hd, &L, &T, &R, &B, kiv_rect{sx, sy, sw, sh});
            W = R - L;
            H = B - T;
            if (fontScaling)
                break;
            kiv_rect adj{L, T, W, H};
            jbox_constrainrect(b, attr, &adj);
            bool changed = false;
            // The correction goes to the dragged edge so that the opposite one stays put. With
            // handle 7, start x 100, width 80 and dx 70, the width would be 10. If the box insists
            // on 30, dl drops from 70 to 50, giving x 150 and a right edge still at 180.
            if (adj.width != W) {
                (left ? dl : dr) += left ? W - adj.width : adj.width - W;
                changed = true;
            }
            if (adj.height != H) {
                (top ? dt : db) += top ? H - adj.height : adj.height - H;
                changed = true;
            }
            if (!changed)
                break;
            if (pass == 1) {
                L = adj.x;
                T = adj.y;
                W = adj.width;
                H = adj.height;
            }
        }
        if (fontScaling) {
            // The size is stored on the first scaled step only, since later steps have already
            // changed the font. It serves both the branch below and the undo record.
            if (prop(*c, "start_fontsize") == 0)
                c->getProperties().set("start_fontsize", jbox_get_fontsize(b));
            const kiv_rect r{double(float(L)), double(float(T)), double(float(W)), double(float(H))};
            jbox_setrect_scalefontsize(b, attr, &r);
        } else {
            // Reached when Shift is released partway through a drag: the font returns to its
            // starting size before the plain rectangle is set.
            if (prop(*c, "start_fontsize") > 0)
                jbox_setfontsize(b, prop(*c, "start_fontsize"));
            set_rect(b, attr, L, T, W, H);
        }
    }
    jpatcher_endboxmark(patcher);
    for (size_t i = listeners.size(); i-- > 0;)
        listeners[i]->resizeStep(*this);
    updateDragoverFeedback(false);
}

void PatcherComponent::endSizing()
{
    updateDragoverFeedback(true);
    if (sizing) {
        for (size_t i = listeners.size(); i-- > 0;)
            listeners[i]->resizeEnded(*this);
        sizing = false;
        // 9 matches none of the handles 0 to 7, so no edge counts as dragged once the resize is
        // over.
        sizingHandle = 9;
    }
    setLayerChildrenVisible(handleLayer.get(), true);
    commitTransformedBoxes();
}

// Shared end of moving and resizing. For each box it records the old geometry, adds the final
// rectangle to a union and drops the start properties. The recording has to come before both the
// removal of those properties and the end of the transaction.
void PatcherComponent::commitTransformedBoxes()
{
    const MoveSyms &s = vsyms();
    const size_t n = transformBoxes.size();
    kiv_symbol *attr = isPresentation() ? s.presentation_rect : s.patching_rect;
    kiv_rect u{0, 0, 0, 0};
    bool any = false;
    for (size_t i = n; i-- > 0;) {
        BoxComponent *c = transformBoxes[i];
        const double font = prop(*c, "start_fontsize");
        const kiv_rect before{prop(*c, "start_x"), prop(*c, "start_y"), prop(*c, "start_width"),
                              prop(*c, "start_height")};
        if (jpatchercontroller_gettransactionname(controller))
            jpatchercontroller_recordboxgeometry(controller, c->box(), attr, &before, font);
        // A duplicate moved in the presentation also changed its patching rectangle, so that one
        // is recorded separately; otherwise undo would cover only the presentation.
        if (duplicated && attr == s.presentation_rect && c->getProperties().contains("start_patching_x") &&
            jpatchercontroller_gettransactionname(controller)) {
            const kiv_rect was{prop(*c, "start_patching_x"), prop(*c, "start_patching_y"),
                               prop(*c, "start_patching_width"), prop(*c, "start_patching_height")};
            jpatchercontroller_recordboxgeometry(controller, c->box(), s.patching_rect, &was, 0);
        }
        kiv_rect r{0, 0, 0, 0};
        if (object_attr_get_rect(c->box(), attr, &r) == 0) {
            // The first rectangle is taken as it is, because joining it with the initial zero
            // rectangle would pull the origin into the union. Joining (0, 0, 10, 10) with (20, 5,
            // 10, 10) gives (0, 0, 30, 15).
            u = any ? kiv_rect{std::min(u.x, r.x), std::min(u.y, r.y),
                               std::max(u.x + u.width, r.x + r.width) - std::min(u.x, r.x),
                               std::max(u.y + u.height, r.y + r.height) - std::min(u.y, r.y)}
                    : r;
            any = true;
        }
        remove_start_props(*c);
        c->repaint();
    }
    transformBoxes.clear();
    // Done even when no boxes were transformed, so an empty gesture does not leave its transaction
    // open.
    if (transactionOpen) {
        jpatchercontroller_endtransaction(controller);
        transactionOpen = false;
    }
    transformRunning = false;
    if (n == 0)
        return;
    kiv_rect v{0, 0, 0, 0};
    const bool haveVisible = view && !object_isnogood(view) && zgetfn(view, s.getvisiblecanvasrect);
    if (haveVisible)
        object_method(view, s.getvisiblecanvasrect, &v);
    // The comparisons are strict, so rectangles that merely touch do not overlap, and a union
    // without area never does. Boxes that ended up outside the visible canvas are scrolled into
    // view instead of only having the content bounds updated.
    const bool overlaps = u.width > 0 && u.height > 0 && u.x < v.x + v.width && v.x < u.x + u.width &&
                          u.y < v.y + v.height && v.y < u.y + u.height;
    if (!haveVisible || overlaps)
        updateContentBounds();
    else
        scrollRectToVisible(u, true);
}

// ---- the lasso ----

void PatcherComponent::selectInRect(bool includeCords, juce::Rectangle<int> r, bool toggle)
{
    if (isLocked())
        return;
    const bool bglocked = patcher && jpatcher_get_bglocked(patcher);
    const bool bgVisible = backgroundLayer->isVisible(), fgVisible = foregroundLayer->isVisible();
    const bool presentation = isPresentation();
    // In the presentation, or with the cord layer hidden, the cord selection is left as it was
    // rather than cleared.
    const bool cords = includeCords && !presentation;
    // Boxes are tested with their bounds shrunk by this margin, so the lasso must reach past the
    // outer border. At a zoom of 1.5 it is 10.5, rounded to 11.
    const int m = int(std::lround(getZoom() * 7.0));
    static const juce::Identifier startId("selected_at_drag_start");
    std::vector<SelectableComponent *> list;
    list.reserve(boxComponents.size());
    for (const auto &c : boxComponents) {
        kiv_jbox *b = c->box();
        const bool eligible = b->b_background ? !bglocked && bgVisible : fgVisible;
        if (!eligible || (presentation && !b->b_presentation))
            continue;
        const juce::Rectangle<int> area = c->getBounds().reduced(m);
        const bool inside = area.intersects(r);
        if (!toggle && !inside)
            continue;
        // With toggle, a box is listed when its hit state differs from its state at the start of
        // the drag. One that was selected drops out while the lasso covers it and returns once the
        // lasso leaves it.
        if (toggle && inside == bool(c->getProperties().getWithDefault(startId, false)))
            continue;
        if (jboxgroup_ofbox(b))
            addGroupOfBox(c.get(), list);
        else
            list.push_back(c.get());
    }
    // The whole selection is replaced on each call, so boxes the lasso no longer covers are
    // released. Boxes skipped as locked or hidden drop out too, even with toggle.
    selectedBoxes.replaceSelection(list);
    if (cords && cordLayer->isVisible()) {
        std::vector<SelectableComponent *> lines;
        for (const auto &c : cordComponents) {
            const bool hit = c->intersectsRect(r);
            const bool was = toggle && bool(c->getProperties().getWithDefault(startId, false));
            if (toggle ? hit != was : hit)
                lines.push_back(c.get());
        }
        selectedCords.replaceSelection(lines);
    }
}

// The first selected cord takes precedence over the first selected box. Nothing is reported while
// mapping is enabled or when the selection is empty.
bool PatcherComponent::getSelectionColour(kiv_jrgba *out)
{
    const MoveSyms &s = vsyms();
    if (attr_long(view, s.ismappingenabled))
        return false;
    void *o = nullptr;
    if (selectedCords.getNumSelected() > 0)
        o = selectedCords.getSelectedItem(0)->getObject();
    else if (selectedBoxes.getNumSelected() > 0)
        o = selectedBoxes.getSelectedItem(0)->getObject();
    if (!o)
        return false;
    // An object can name the attribute that holds its main colour; without such a name, or with an
    // empty one, the plain color attribute is used.
    kiv_symbol *name = object_attr_get(o, s.colorattrname) ? object_attr_getsym(o, s.colorattrname) : nullptr;
    if (!name || !name->name[0])
        name = s.color;
    // If that attribute cannot be read, the name the style map gives for color is tried instead.
    if (object_attr_getcolor(o, name, out) != 0)
        if (kiv_symbol *mapped = object_attr_attrname_forstylemap(o, s.color))
            object_attr_getcolor(o, mapped, out);
    return true;
}

// The patcher view's showing and hiding, lock and presentation switches,
// its rectangles and the conversions between screen and canvas, the saved
// window rectangle, and the box room's seam of visible views. Without a
// window the window steps answer as for a hidden view.
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_seams.h"
#include "boxes/box_shared.h"
#include "kernel/builtin.h"
#include "patcher/attr_table.h"
#include "patcher/kivworkspace.h"
#include "patcher/patcher_shared.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview_window.h"

#include <cmath>

using kiv::attrs::out_doubles;

namespace kiv::patcherview {

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Sends the "attr_modified" notice with the view's attribute object as its data. An attribute the
// view does not have sends nothing.
void announce(t_patcherview *v, const char *attr)
{
    if (void *a = object_attr_get(v, S(attr)))
        object_notify(v, S("attr_modified"), a);
}

// Calls the selector on the patcher's boxes with the view as the one argument. The zgetfn test
// lets box classes leave the method out, and a view without a valid patcher does nothing.
void tell_boxes(t_patcherview *v, const char *selector)
{
    kiv_patcher *p = patcher_cast(v->patcher);
    if (!p)
        return;
    kiv_symbol *sel = S(selector);
    for (void *b : list_items(p->boxes))
        if (!object_isnogood(b) && zgetfn(b, sel))
            object_method(b, sel, v);
}

// The pending text layout of boxes made while no view showed the patcher.
void finish_pending_layout(t_patcherview *v)
{
    kiv_patcher *p = patcher_cast(v->patcher);
    if (!p)
        return;
    for (void *o : list_items(p->boxes)) {
        kiv_jbox *b = kiv::boxes::box_cast(o);
        if (!b || !(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING))
            continue;
        // Cleared before the rectangles are validated, so a later show passes the box by unless
        // the flag has been set again.
        b->b_layoutstate &= ~KIV_JBOX_LAYOUT_PENDING;
        // (released by its flags: the shared record of zeros is kept)
        if (void *obex = object_obex_get(b))
            hashtab_delete(static_cast<kiv_hashtab *>(obex), S("boxtextinfo"));
        jbox_validaterects(b);
        if (b->b_redrawlevel)
            jbox_redraw(b);
    }
}

bool finite4(const double *r)
{
    for (int i = 0; i < 4; i++)
        if (!std::isfinite(r[i]))
            return false;
    return true;
}

// Four finite numbers with a positive width and height, or an error.
kiv_err read_rect(kiv_atom_long ac, kiv_atom *av, double *r)
{
    // Numbers after the fourth are ignored.
    if (ac < 4 || !av)
        return KIV_ERR_GENERIC;
    for (int i = 0; i < 4; i++)
        r[i] = atom_getfloat(av + i);
    // The finite test cannot be dropped in favour of the size tests: a comparison with NaN is
    // false, so a NaN width would pass r[2] <= 0.
    if (!finite4(r) || r[2] <= 0 || r[3] <= 0)
        return KIV_ERR_GENERIC;
    return 0;
}

// A content point of the surface in patcher coordinates.
kiv_pt content_to_patcher(PatcherComponent *c, juce::Point<int> pt)
{
    // The point goes from the content to the canvas, loses the transform's origin and then passes
    // the inverse transform. With a canvas x of 150, an origin of 100 and an inverse that halves,
    // the result is 25.
    const juce::Point<int> k = c->canvasComponent->getLocalPoint(c->content.get(), pt);
    float x = float(k.x - c->transform->originX), y = float(k.y - c->transform->originY);
    c->transform->inverse.transformPoint(x, y);
    return {double(x), double(y)};
}

// Both corners are converted and the size is their difference, so it comes out in patcher units,
// not pixels. An 800 pixel wide area under an inverse that halves is 400 wide. r must have room
// for four numbers.
void content_rect(PatcherComponent *c, juce::Rectangle<int> area, double *r)
{
    const kiv_pt a = content_to_patcher(c, area.getTopLeft());
    const kiv_pt b = content_to_patcher(c, area.getBottomRight());
    r[0] = a.x;
    r[1] = a.y;
    r[2] = b.x - a.x;
    r[3] = b.y - a.y;
}

// The owner's answer for "rect" ("getrect", "setrect") or "windowrect"
// ("getwindowrect", "setwindowrect"): the method is called with the view and
// the rectangle, and a nonzero result means it answered.
bool owner_rect(t_patcherview *v, void *attr, bool set, kiv_rect *r)
{
    // One function serves both attributes and both directions: the attribute's name picks the
    // window or the plain pair, and set picks the half. Any name but "windowrect" counts as
    // "rect".
    kiv_symbol *name = kiv::attrs::attr_name(attr);
    const bool window = name && name == S("windowrect");
    kiv_symbol *sel = S(set ? (window ? "setwindowrect" : "setrect") : (window ? "getwindowrect" : "getrect"));
    // The serial is checked with the pointer, so an owner freed in the meantime is not called. The
    // caller then goes on to its own answer.
    if (!v->owner || !object_islive(v->owner, v->owner_serial) || !zgetfn(v->owner, sel))
        return false;
    return object_method(v->owner, sel, v, r) != nullptr;
}

// Serves "rect" and "windowrect" from three sources in order: the owner's answer, the surface's
// place on the screen, and the patcher's "defrect" when there is no surface.
kiv_err rect_get(t_patcherview *v, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    double r[4] = {0, 0, 0, 0};
    if (kiv_rect o{}; owner_rect(v, attr, false, &o)) {
        r[0] = o.x, r[1] = o.y, r[2] = o.width, r[3] = o.height;
        return out_doubles(r, 4, ac, av);
    }
    if (v->component) {
        juce::Component *c = v->component;
        // In a frame with tabs the rectangle is measured on the tabs component instead of the
        // surface.
        if (auto *f = static_cast<kiv::patcherframe::PatcherFrameComponent *>(v->framecomponent); f && f->getTabs())
            c = f->getTabs();
        juce::Rectangle<int> b = c->getScreenBounds();
        if (kiv::attrs::attr_name(attr) == S("windowrect")) {
            // the native window of the frame (or of the surface)
            juce::Component *outer = v->framecomponent ? v->framecomponent : static_cast<juce::Component *>(v->component);
            // A component has a peer only while it is on the desktop as a native window. Without
            // one the screen bounds of the frame or surface are used.
            juce::Component *top = outer->getTopLevelComponent();
            if (juce::ComponentPeer *peer = top ? top->getPeer() : nullptr)
                b = peer->getBounds();
            else
                b = outer->getScreenBounds();
        }
        r[0] = b.getX(), r[1] = b.getY(), r[2] = b.getWidth(), r[3] = b.getHeight();
        return out_doubles(r, 4, ac, av);
    }
    return object_attr_getvalueof(v->patcher, S("defrect"), ac, av);
}

// Without a window the surface itself takes the rectangle.
kiv_err rect_set(t_patcherview *v, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    double r[4];
    if (kiv_err e = read_rect(ac, av, r))
        return e;
    // An owner that answers has taken the rectangle, and neither the window nor the surface is
    // touched.
    if (kiv_rect o{r[0], r[1], r[2], r[3]}; owner_rect(v, attr, true, &o))
        return 0;
    if (void *w = live_window(v)) {
        const bool window = kiv::attrs::attr_name(attr) == S("windowrect");
        // The clamp comes before the cast because converting a double outside the range of int is
        // undefined.
        auto px = [](double d) { return int(std::round(std::clamp(d, -1e6, 1e6))); };
        juce::Rectangle<int> b(px(r[0]), px(r[1]), 0, 0);
        // The edges are rounded, not the size, so neighbouring rectangles still meet. An x of 10.4
        // with a width of 20.3 gives 10 and 31, a width of 21, where rounding the width alone
        // would give 20.
        b.setRight(px(r[0] + r[2]));
        b.setBottom(px(r[1] + r[3]));
        // "rect" describes the content, so the frame turns it into the bounds of a window around
        // that content. "windowrect" is already the window's and stays as given.
        if (!window && v->framecomponent)
            b = static_cast<kiv::patcherframe::PatcherFrameComponent *>(v->framecomponent)->getWindowBoundsForContent(b);
        kiv_rect out{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
        // "rect" ends here with the window object's own "setrect". The notices before and after
        // the change belong to "windowrect".
        if (!window) {
            object_method(w, S("setrect"), &out);
            return 0;
        }
        // the native window's own bounds, else the window object's rectangle
        if (zgetfn(w, S("willsetwindowrect")))
            object_method(w, S("willsetwindowrect"));
        juce::Component *outer = v->framecomponent ? v->framecomponent : static_cast<juce::Component *>(v->component);
        juce::Component *top = outer ? outer->getTopLevelComponent() : nullptr;
        if (juce::ComponentPeer *peer = top ? top->getPeer() : nullptr)
            peer->setBounds(b, false);
        else
            object_method(w, S("setrect"), &out);
        // Closes the pair begun by "willsetwindowrect", whichever of the two ways set the bounds.
        // Both notices are optional for the window's class.
        if (zgetfn(w, S("didsetwindowrect")))
            object_method(w, S("didsetwindowrect"));
        return 0;
    }
    // This is for a view that has no window at all. If the window field is set but live_window
    // gives nothing, the bounds stay as they are and the answer is still 0.
    if (!v->window && v->component) {
        const int x = int(std::round(std::clamp(r[0], -1e6, 1e6))), y = int(std::round(std::clamp(r[1], -1e6, 1e6)));
        // Sizes need no lower clamp, since read_rect let only positive ones through. A width of
        // 0.3 still rounds to 0, which the next line raises to 1.
        const int w = int(std::round(std::min(r[2], 1e6))), h = int(std::round(std::min(r[3], 1e6)));
        v->component->setBounds(x, y, std::max(w, 1), std::max(h, 1));
    }
    return 0;
}

// The whole content area in patcher coordinates, scrolled into sight or not. Without a surface it
// is four zeros.
kiv_err viewspan_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    double r[4] = {0, 0, 0, 0};
    if (v->component)
        content_rect(v->component, v->component->content->getLocalBounds(), r);
    return out_doubles(r, 4, ac, av);
}

// The part of the content the viewport now shows, in patcher coordinates, or four zeros without a
// surface.
kiv_err visible_rect_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    double r[4] = {0, 0, 0, 0};
    if (v->component) {
        PatcherViewport &vp = *v->component->viewport;
        content_rect(v->component, {vp.getViewPositionX(), vp.getViewPositionY(), vp.getViewWidth(),
                                    vp.getViewHeight()},
                     r);
    }
    return out_doubles(r, 4, ac, av);
}

} // namespace

// Zooms to fit the rectangle in the viewport and scrolls its corner to the
// viewport's origin. Refused: fewer than 4 numbers, a rectangle without a
// positive finite size, and a fit of 0 or less.
kiv_err fit_rect(t_patcherview *v, const double *r)
{
    // The sizes in r are divisors below. The attribute's setter has them checked by read_rect; a
    // direct caller must itself pass a finite rectangle with a positive width and height.
    PatcherComponent *c = v->component;
    if (!c)
        return KIV_ERR_GENERIC;
    PatcherViewport &vp = *c->viewport;
    const double vw = vp.getWidth(), vh = vp.getHeight();
    // The fit with the full viewport, before any scroll bar takes room. It is kept for the
    // comparison with 1 further down.
    const double z0 = std::min(vh / r[3], vw / r[2]);
    double span[4];
    content_rect(c, c->content->getLocalBounds(), span);
    double aw = vw, ah = vh;
    const int bar = vp.getScrollBarThickness();
    // A horizontal bar costs height and a vertical one costs width. A bar is counted when its
    // direction is enabled and the content reaches beyond the rectangle on either side.
    if (v->enablehscroll && (span[0] < r[0] || span[0] + span[2] > r[0] + r[2]))
        ah -= bar;
    if (v->enablevscroll && (span[1] < r[1] || span[1] + span[3] > r[1] + r[3]))
        aw -= bar;
    double z = std::min(ah / r[3], aw / r[2]);
    // Keeps the zoom at exactly 1 when the bars alone push it below. For a 400 by 400 rectangle in
    // a 410 by 410 viewport with bars of 15, z0 is 1.025 and z is 395 / 400 = 0.9875, so 1 is
    // used.
    if (z < 1.0 && z0 > 1.0)
        z = 1.0;
    // A viewport no larger than its bars gives a zoom of 0 or less. The negated test also refuses
    // NaN.
    if (!(z > 0) || !std::isfinite(z))
        return KIV_ERR_GENERIC;
    if (kiv_err e = c->setZoom(z))
        return e;
    // The corner is converted after setZoom so that its place is that of the new zoom. Taken
    // earlier, the scroll position would belong to the old one.
    const juce::Point<int> k = c->patcherToCanvas(r[0], r[1]);
    const juce::Point<int> at = c->content->getLocalPoint(c->canvasComponent.get(), k);
    vp.setViewPositionOrTarget(at.x, at.y);
    return 0;
}

namespace {

kiv_err visible_rect_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    double r[4];
    if (kiv_err e = read_rect(ac, av, r))
        return e;
    return fit_rect(v, r);
}

void *m_vis(t_patcherview *v)
{
    show(v, true);
    return nullptr;
}

// Shows the view without asking for the front, so the focus choice in show is skipped as well.
void *m_makevisible(t_patcherview *v)
{
    show(v, false);
    return nullptr;
}

void *m_invis(t_patcherview *v)
{
    hide(v);
    return nullptr;
}

// The last view of a patcher frees it, unless a box holds it or an owner
// object has it (an edited abstraction among them): the holder's.
void *m_close(t_patcherview *v)
{
    // The closing view is still in the list, so a count of 1 means that it is the last.
    const long views = long(views_of(v->patcher).size());
    // Set before hide, which hands the flag to the window's "invis". m_activate also reads it and
    // then leaves the patcher's "active" objects alone.
    v->freeing = 1;
    void *owner = jpatcher_get_box(v->patcher);
    if (kiv_patcher *p = patcher_cast(v->patcher); !owner && p && p->assoc && !object_isnogood(p->assoc))
        owner = p->assoc;
    const bool free_patcher = views <= 1 && !owner;
    if (free_patcher)
        kivworkspace_get();
    // Hiding comes before freeing because it still reads the view, its patcher and the window.
    hide(v);
    if (free_patcher)
        freeobject(v->patcher);
    else
        freeobject(v);
    return nullptr;
}

// The owner's nonzero answer; else 3 (close without asking) while another
// window shows the patcher, else 0 (ask as usual).
void *m_okclose(t_patcherview *v, kiv_symbol *s, short *answer)
{
    if (!answer)
        return nullptr;
    *answer = 0;
    // The owner answers into a short of its own, and only a nonzero value replaces the default.
    if (v->owner && object_islive(v->owner, v->owner_serial) && zgetfn(v->owner, S("okclose"))) {
        short mine = 0;
        object_method(v->owner, S("okclose"), s, &mine);
        if (mine) {
            *answer = mine;
            return nullptr;
        }
    }
    *answer = window_views(v->patcher) >= 2 ? 3 : 0;
    return nullptr;
}

void *m_activate(t_patcherview *v, kiv_atom_long on)
{
    // Any nonzero number becomes 1, so the comparison with the stored flag recognises a repeated
    // activation.
    const char flag = on ? 1 : 0;
    if (flag == v->active)
        return nullptr;
    // the window's command target: the old one is deactivated
    if (void *w = flag ? live_window(v) : nullptr; w && object_attr_get(w, S("commandtarget"))) {
        // The previous target gets "activate" with 0 before this view takes its place. If it runs
        // m_activate, that call does not reach this block, because the window is looked up only
        // for a nonzero flag; the exchange therefore cannot go round in circles.
        void *old = object_attr_getobj(w, S("commandtarget"));
        if (old && old != v && view_cast(old))
            object_method(old, S("activate"), reinterpret_cast<void *>(kiv_ptr_int(0)));
        object_attr_setobj(w, S("commandtarget"), v);
    }
    v->active = flag;
    if (PatcherComponent *c = v->component) {
        // a running resize or move ends where it is
        if (!flag && c->sizing)
            c->endSizing();
        if (!flag && c->moving)
            c->endMove();
        c->repaint();
    }
    activation_extras(v, flag != 0);
    // The flag is read and cleared together, so it holds back the "active" objects for one change
    // of activation only. The change itself, the repaint and the extras have already happened.
    const bool rebuilt = v->rebuilt;
    v->rebuilt = 0;
    if (v->freeing || rebuilt)
        return nullptr;
    kiv_patcher *p = patcher_cast(v->patcher);
    if (!p)
        return nullptr;
    // Objects of class "active" in the patcher receive the new state as an int, 1 or 0.
    for (void *o : list_items(p->boxes))
        if (void *ob = jbox_get_object(o); ob && object_classname_compare(ob, S("active")))
            object_method(ob, S("int"), reinterpret_cast<void *>(kiv_ptr_int(flag)));
    return nullptr;
}

kiv_err m_canvastoscreen(t_patcherview *v, double x, double y, kiv_int32 *sx, kiv_int32 *sy)
{
    // Coordinates that are not finite are refused, as they have no pixel to stand for. On an error
    // sx and sy are left unwritten.
    if (!v->component || !sx || !sy || !std::isfinite(x) || !std::isfinite(y))
        return KIV_ERR_GENERIC;
    const juce::Point<int> k = v->component->patcherToCanvas(x, y);
    const juce::Point<int> s = v->component->canvasComponent->localPointToGlobal(k);
    *sx = s.x;
    *sy = s.y;
    return 0;
}

kiv_err m_screentocanvas(t_patcherview *v, kiv_ptr_int x, kiv_ptr_int y, kiv_pt *out)
{
    if (!v->component || !out)
        return KIV_ERR_GENERIC;
    // JUCE takes a null source component to mean screen coordinates.
    const juce::Point<int> local = v->component->getLocalPoint(nullptr, juce::Point<int>(int(x), int(y)));
    *out = v->component->localToPatcher(local);
    return 0;
}

void *m_getvisiblecanvasrect(t_patcherview *v, kiv_rect *out)
{
    if (!out)
        return nullptr;
    double r[4] = {0, 0, 0, 0};
    // Count and pointer are set beforehand to offer the getter these four atoms. If it fails or
    // gives another count, the result stays four zeros.
    kiv_atom a[4];
    kiv_atom *ap = a;
    kiv_atom_long n = 4;
    if (visible_rect_get(v, nullptr, &n, &ap) == 0 && n == 4)
        for (int i = 0; i < 4; i++)
            r[i] = atom_getfloat(a + i);
    *out = {r[0], r[1], r[2], r[3]};
    return nullptr;
}

void *m_scrollviewtoshow(t_patcherview *v, kiv_rect *r, kiv_atom_long animate)
{
    if (v->component && r)
        v->component->scrollRectToVisible(*r, animate != 0);
    return nullptr;
}

void *m_scrollto(t_patcherview *v, kiv_pt *pt, kiv_atom_long animate)
{
    if (v->component && pt)
        v->component->scrollToPoint(*pt, animate != 0);
    return nullptr;
}

// Tells observers that "rect" changed; it does not move or resize anything itself.
void *m_resizenotify(t_patcherview *v)
{
    announce(v, "rect");
    return nullptr;
}

void *m_setlocked(t_patcherview *v, kiv_atom_long locked)
{
    // Any nonzero argument is reduced to 1 first, since set_locked compares it with the stored
    // value: a 5 sent to a locked view must count as no change.
    return reinterpret_cast<void *>(kiv_ptr_int(set_locked(v, char(locked != 0))));
}

// Both forms callers use: the window through out, and as the result.
void *m_getwind(t_patcherview *v, void **out)
{
    // A view without a window answers with itself, so the caller has an object to send to either
    // way.
    void *w = v->window ? v->window : v;
    if (out)
        *out = w;
    return w;
}

void *m_getsaverect(t_patcherview *v, kiv_rect *out)
{
    // The error is not passed on: when the rectangle cannot be read, out keeps what the caller put
    // there.
    if (out)
        jpatcher_get_windowrect(v, out);
    return nullptr;
}

// The visible views of a patcher, for the boxes.
class ViewCounts final : public kiv::boxes::BoxViews {
public:
    long visible_views(void *patcher) override { return visible_count(patcher); }
    void request_redraw(void *patcher) override { jpatcher_redrawsoon(patcher); }
    bool box_selected(void *view, void *box) override { return PatcherComponent::boxSelectedInView(view, box); }
};

} // namespace

long window_views(void *patcher)
{
    // Counts views with a live window, visible or not. A view asking about its own patcher is
    // included, so hide looks for 1 to find the last window and okclose for 2 to find another.
    long n = 0;
    for (t_patcherview *w : views_of(patcher))
        n += live_window(w) ? 1 : 0;
    return n;
}

void show(t_patcherview *v, bool front)
{
    // The patcher's count changes only when the view's state does, so showing twice adds one. hide
    // has the matching test.
    if (!v->visible) {
        v->visible = 1;
        visible_add(v->patcher, 1);
    }
    // Done before the surface becomes visible, so that the boxes have their rectangles by then.
    finish_pending_layout(v);
    if (v->component)
        v->component->setVisible(true);
    void *w = live_window(v);
    juce::Component *focus = nullptr;
    // The window is looked up again after "vis" because that call can run code that closes it. The
    // focus component is asked for only when the view comes to the front.
    if (w) {
        object_method(w, S("vis"), reinterpret_cast<void *>(kiv_ptr_int(front ? 1 : 0)));
        if (front && live_window(v) && zgetfn(w, S("getdefaultfocuscomponent")))
            object_method(w, S("getdefaultfocuscomponent"), &focus);
    }
    apply_owner_icon(v);
    tell_boxes(v, "patcherview_vis");
    if (v->component)
        v->component->updateContentBounds();
    // The steps below run when no focus had to be chosen or when choose_focus accepts. Otherwise
    // the notice of "visible", the console and the refresh are left out.
    if (w && front && live_window(v) && !choose_focus(v, w, focus))
        return; // the window keeps the focus where it is
    announce(v, "visible");
    attach_console(v);
    if (zgetfn(v->patcher, S("notifykivworkspacechange")))
        object_method(v->patcher, S("notifykivworkspacechange"));
    schedule_refresh(v);
}

void hide(t_patcherview *v)
{
    // A view already hidden must not lower the patcher's count a second time.
    if (!v->visible)
        return;
    kiv_patcher *p = patcher_cast(v->patcher);
    void *w = live_window(v);
    // The last window's rectangle goes into the patcher's "defrect", where rect_get finds it once
    // there is no surface. It is read before the window is hidden, and if reading fails the old
    // value stays.
    if (w && p && !p->freeing && window_views(v->patcher) == 1) {
        kiv_rect r{};
        if (jpatcher_get_windowrect(v, &r) == 0) {
            kiv_atom a[4];
            atom_setfloat(a, r.x), atom_setfloat(a + 1, r.y), atom_setfloat(a + 2, r.width),
                atom_setfloat(a + 3, r.height);
            object_attr_setvalueof(v->patcher, S("defrect"), 4, a);
        }
    }
    if (v->owner && object_islive(v->owner, v->owner_serial) && zgetfn(v->owner, S("patcherview_invis")))
        object_method(v->owner, S("patcherview_invis"), v);
    const bool livewind = w && object_classname_compare(w, S("livewind"));
    // "closebang" is for a real closing: it is not sent while the view is being rebuilt, for a
    // window of class "livewind", or when the patcher is being freed.
    if (!v->rebuilding && !livewind && p && !p->freeing && zgetfn(v->patcher, S("closebang")))
        object_method(v->patcher, S("closebang"));
    v->visible = 0;
    visible_add(v->patcher, -1);
    // Only a window the view owns is hidden with it. The outer component's bounds are taken before
    // "invis" and put back after, so the hiding leaves them unchanged.
    if (w && v->ownswindow) {
        juce::Component *outer = v->framecomponent ? v->framecomponent : static_cast<juce::Component *>(v->component);
        const juce::Rectangle<int> kept = outer ? outer->getBounds() : juce::Rectangle<int>();
        object_method(w, S("invis"), reinterpret_cast<void *>(kiv_ptr_int(v->freeing)));
        if (outer)
            outer->setBounds(kept);
    }
    if (v->component)
        v->component->setVisible(false);
    // The boxes are told after the flag and the count have changed, so one that asks for the
    // number of visible views no longer finds this one in it.
    if (p && !p->freeing)
        tell_boxes(v, "patcherview_invis");
    announce(v, "visible");
    drop_tempwindows(v);
    detach_console(v);
    if (p && !p->freeing) {
        store_unpinned_toolbars(v);
        if (zgetfn(v->patcher, S("notifykivworkspacechange")))
            object_method(v->patcher, S("notifykivworkspacechange"));
    }
}

// The switch of the lock: the boxes learn it, the background layer's
// clicks follow it.
kiv_err set_locked(t_patcherview *v, char locked)
{
    if (locked == v->locked)
        return 0;
    v->locked = locked;
    if (v->component)
        v->component->updateViewMode(false);
    announce(v, "locked");
    return 0;
}

kiv_err set_presentation(t_patcherview *v, char on)
{
    // Only the surface's update depends on a change. The "title" notice and the workspace notice
    // go out even when the same value is set again.
    const bool changed = on != v->presentation;
    v->presentation = on;
    if (v->component && changed)
        v->component->updateViewMode(true);
    announce(v, "title");
    if (zgetfn(v->patcher, S("notifykivworkspacechange")))
        object_method(v->patcher, S("notifykivworkspacechange"));
    return 0;
}

void install_box_views()
{
    // Static because the boxes are given its address, which has to stay valid after this function
    // returns.
    static ViewCounts counts;
    kiv::boxes::set_box_views(&counts);
}

void add_show_methods(kiv_class *c)
{
    struct Attr {
        const char *name;
        kiv_method get, set;
        kiv_atom_long flags;
    };
    // Read-only attributes carry these flags and also get the refusing setter, so a write that
    // reaches the setter still ends in an error.
    const kiv_atom_long ro = KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER;
    auto refuse = +[](t_patcherview *, void *, kiv_atom_long, kiv_atom *) -> kiv_err { return KIV_ERR_GENERIC; };
    // "rect" and "windowrect" share their functions, which tell them apart by the attribute's
    // name; renaming one here means changing the names tested there.
    const Attr attrs[] = {
        {"rect", kmeth(rect_get), kmeth(rect_set), 0},
        {"windowrect", kmeth(rect_get), kmeth(rect_set), 0},
        {"viewspan", kmeth(viewspan_get), kmeth(refuse), ro},
        {"visiblecanvasrect", kmeth(visible_rect_get), kmeth(visible_rect_set), 0},
        {"unclippedcanvasrect", kmeth(visible_rect_get), kmeth(refuse), ro},
    };
    for (const Attr &a : attrs)
        class_addattr(c, attribute_new(a.name, gensym("float64"), a.flags, a.get, a.set));
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"vis", kmeth(m_vis)},
        {"makefrontmost", kmeth(m_vis)},
        {"makevisible", kmeth(m_makevisible)},
        {"invis", kmeth(m_invis)},
        {"close", kmeth(m_close)},
        {"okclose", kmeth(m_okclose)},
        {"activate", kmeth(m_activate)},
        {"canvastoscreen", kmeth(m_canvastoscreen)},
        {"screentocanvas", kmeth(m_screentocanvas)},
        {"getvisiblecanvasrect", kmeth(m_getvisiblecanvasrect)},
        {"scrollviewtoshow", kmeth(m_scrollviewtoshow)},
        {"scrollto", kmeth(m_scrollto)},
        {"resizenotify", kmeth(m_resizenotify)},
        {"setlocked", kmeth(m_setlocked)},
        {"getwind", kmeth(m_getwind)},
        {"getsaverect", kmeth(m_getsaverect)},
    };
    // These methods take C pointers and plain numbers instead of atoms, so they are registered as
    // KIV_A_CANT. A caller must match each function's parameters exactly, as nothing checks them.
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}

} // namespace kiv::patcherview

// The rectangle saved with the patcher: its "defrect" while the window is
// full screen, else "rect"; the frame's toolbar height is added above.
kiv_err jpatcher_get_windowrect(void *view, kiv_rect *out)
{
    using namespace kiv::patcherview;
    t_patcherview *v = view_cast(view);
    if (!v || !out)
        return KIV_ERR_GENERIC;
    double r[4] = {0, 0, 0, 0};
    bool full = false;
    if (void *w = live_window(v)) {
        // The window object may hand out another one through "getwind", and the full screen state
        // is read from that. If it gives none, the window itself is asked.
        void *wind = nullptr;
        if (zgetfn(w, S("getwind")))
            object_method(w, S("getwind"), &wind);
        if (!wind)
            wind = w;
        full = !object_isnogood(wind) && object_attr_get(wind, S("fullscreen")) &&
               object_attr_getlong(wind, S("fullscreen")) != 0;
    }
    // Starting from a zero count and a null pointer leaves the memory to the getter. The atoms are
    // this function's to free, after the numbers have been copied out and on the error path too.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    const kiv_err e = full ? object_attr_getvalueof(v->patcher, S("defrect"), &ac, &av)
                           : object_attr_getvalueof(v, S("rect"), &ac, &av);
    if (e == 0 && ac >= 4)
        for (int i = 0; i < 4; i++)
            r[i] = atom_getfloat(av + i);
    sysmem_freeptr(av);
    if (e || ac < 4)
        return e ? e : KIV_ERR_GENERIC;
    if (auto *f = static_cast<kiv::patcherframe::PatcherFrameComponent *>(v->framecomponent)) {
        // The top moves up by the toolbar's height and the height grows by the same amount, so the
        // bottom edge stays. A y of 100 and a height of 400 with a toolbar of 30 become 70 and
        // 430, both ending at 500.
        const int h = f->getEdgeInsets().top;
        r[1] -= h;
        r[3] += h;
    }
    *out = {r[0], r[1], r[2], r[3]};
    return 0;
}

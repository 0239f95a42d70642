// Test entry points of the editing surface (patcherview_testing.h): a
// surface on a stand-in view, driven and read with plain values.
#include "patcherview/patcherview_testing.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_shared.h"
#include "patcherview/BoxComponent.h"
#include "patcher/attr_table.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

// Builds an editing surface on a small view object and lets plain C calls drive and read it.
// kiv_surface_test_new allocates the view, links it into the patcher's view list, creates the
// PatcherComponent on it and then stores the surface's address in the view, so that messages sent
// to the view reach the surface. The entry points that take a handle work on that surface's
// members, and kiv_surface_test_free takes the pair apart again. The pointer and overlay fakes are
// installed for the whole process rather than for one handle, so they have to be put back after
// use.
int patcherview_fadetime();
void patcherview_setfadetime(int ms);

namespace {

// The stand-in view: what the patcher view object will be.
struct SurfaceView {
    // The object header stands first, because the result of object_alloc is used directly as a
    // SurfaceView and the attributes find the other fields by their offsets.
    kiv_object ob;
    void *patcher;
    void *nextview;
    double zoomfactor;
    char locked;
    char presentation;
    char grid;
    char ismappingenabled;
    char autolockunselected;
    char operateselected;
    char unlockedinteraction;
    void *owner;
    PatcherComponent *surface;
    char gridsnap, snaptoobjects;
    void *keydelegate;
    // The delegate's serial from the moment it was set; with it object_islive can tell the same
    // object from a later one at the same address.
    uint64_t keydelegate_serial;
};

// The key delegate as the real view keeps it: answered only while it lives.
kiv_err sv_getdelegate(SurfaceView *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // The stored pointer is dropped as soon as its object is found dead, so neither this call nor
    // a later one hands out a stale address.
    if (v->keydelegate && !object_islive(v->keydelegate, v->keydelegate_serial))
        v->keydelegate = nullptr;
    return kiv::attrs::out_obj(v->keydelegate, ac, av);
}

kiv_err sv_setdelegate(SurfaceView *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Anything but an object atom clears the delegate: an empty list or a symbol stores null with
    // serial 0.
    v->keydelegate = ac > 0 && av && av->type == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    v->keydelegate_serial = v->keydelegate ? object_serial(v->keydelegate) : 0;
    return 0;
}

void *sv_boxnotify(SurfaceView *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Two atoms are needed, the message name and then the object it concerns. The surface pointer
    // is null while the surface is being built or destroyed, and notifications arriving then are
    // ignored.
    if (v->surface && ac >= 2)
        v->surface->boxNotify(atom_getsym(av), atom_getobj(av + 1));
    return nullptr;
}

void *sv_linenotify(SurfaceView *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (v->surface && ac >= 2)
        v->surface->cordNotify(atom_getsym(av), atom_getobj(av + 1));
    return nullptr;
}

void *sv_graphics(SurfaceView *v)
{
    return v->surface ? v->surface->currentGraphics() : nullptr;
}

void *sv_getlayer(SurfaceView *v, void *box, kiv_symbol *name)
{
    kiv::boxes::BoxLayerTable *t = v->surface ? v->surface->boxLayers(box) : nullptr;
    return t ? t->getLayer(name) : nullptr;
}

void *sv_invalidate(SurfaceView *v, void *box, kiv_symbol *name)
{
    kiv::boxes::BoxLayerTable *t = v->surface ? v->surface->boxLayers(box) : nullptr;
    // The status travels in the pointer-sized return value; -1 stands for a view without a surface
    // or a box without a layer table.
    return reinterpret_cast<void *>(kiv_ptr_int(t ? t->invalidateLayer(name) : -1));
}

void *sv_invalidateall(SurfaceView *v, void *box)
{
    if (kiv::boxes::BoxLayerTable *t = v->surface ? v->surface->boxLayers(box) : nullptr)
        t->invalidateAllLayers();
    return nullptr;
}

void *sv_remove(SurfaceView *v, void *box, kiv_symbol *name)
{
    kiv::boxes::BoxLayerTable *t = v->surface ? v->surface->boxLayers(box) : nullptr;
    return reinterpret_cast<void *>(kiv_ptr_int(t ? t->removeLayer(name) : -1));
}

// The viewport's visible area in patcher coordinates.
void *sv_visible(SurfaceView *v, kiv_rect *out)
{
    if (!out)
        return nullptr;
    *out = {0, 0, 0, 0};
    if (PatcherComponent *pc = v->surface) {
        // Both corners are converted and then subtracted, so zoom and offset enter through the
        // same conversion. A view at (100, 50) showing 400 x 300 pixels converts (100, 50) and
        // (500, 350) of the content. Without a surface the rectangle stays at zero.
        const juce::Point<int> at = pc->viewport->getViewPosition();
        const juce::Point<int> end = at + juce::Point<int>(pc->viewport->getViewWidth(), pc->viewport->getViewHeight());
        const kiv_pt a = pc->localToPatcher(pc->getLocalPoint(pc->content.get(), at));
        const kiv_pt b = pc->localToPatcher(pc->getLocalPoint(pc->content.get(), end));
        *out = {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    return nullptr;
}

// The factor is fixed at 1, whatever display the run has.
void *sv_scale(SurfaceView *, double *out)
{
    *out = 1.0;
    return nullptr;
}

kiv_class *surfaceview_class()
{
    // The class is built on the first call and kept in a static, so every later surface shares it
    // and it is registered once.
    static kiv_class *c = [] {
        kiv_class *k = class_new("surfacetest_view", nullptr, nullptr, sizeof(SurfaceView), nullptr, 0);
        // These attributes have no accessors: they read and write the field at the offset
        // directly, so the type name given must match the field's C type.
        auto off = [&](const char *n, const char *type, std::size_t o) {
            class_addattr(k, attr_offset_new(n, gensym(type), 0, nullptr, nullptr, kiv_uint32(o)));
        };
        off("patcher", "object", offsetof(SurfaceView, patcher));
        off("nextview", "object", offsetof(SurfaceView, nextview));
        off("zoomfactor", "float64", offsetof(SurfaceView, zoomfactor));
        off("locked", "char", offsetof(SurfaceView, locked));
        off("presentation", "char", offsetof(SurfaceView, presentation));
        off("grid", "char", offsetof(SurfaceView, grid));
        off("ismappingenabled", "char", offsetof(SurfaceView, ismappingenabled));
        off("autolockunselected", "char", offsetof(SurfaceView, autolockunselected));
        off("operateselected", "char", offsetof(SurfaceView, operateselected));
        off("unlockedinteraction", "char", offsetof(SurfaceView, unlockedinteraction));
        off("owner", "object", offsetof(SurfaceView, owner));
        off("gridsnap", "char", offsetof(SurfaceView, gridsnap));
        off("snaptoobjects", "char", offsetof(SurfaceView, snaptoobjects));
        // The delegate gets its own accessors instead of plain offset access, since a direct write
        // would leave the serial behind and a direct read would skip the liveness check.
        class_addattr(k, attr_offset_new("keydelegate", gensym("object"), 0, kmeth(sv_getdelegate),
                                         kmeth(sv_setdelegate), kiv_uint32(offsetof(SurfaceView, keydelegate))));
        class_addmethod(k, kmeth(sv_boxnotify), "boxnotify", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(sv_linenotify), "linenotify", KIV_A_GIMME, 0);
        // From here on the methods take their C arguments as they are, such as a box and a layer
        // name, whereas the two notifications above take a list of atoms.
        class_addmethod(k, kmeth(sv_graphics), "getjgraphics", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(sv_getlayer), "getboxlayer", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(sv_invalidate), "invalidateboxlayer", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(sv_invalidateall), "invalidateallboxlayers", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(sv_remove), "removeboxlayer", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(sv_scale), "getdevicescalefactor", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(sv_visible), "getvisiblecanvasrect", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class FakePointer final : public kiv::patcherview::InputState {
public:
    void pointer(int *px, int *py) override
    {
        *px = x;
        *py = y;
    }
    bool buttonDown() override { return false; }
    int x = 0, y = 0;
};

// A global, because set_input_state keeps the address and the fake has to outlive the call that
// installs it.
FakePointer g_pointer;

// Counts the clue calls and keeps the last one's values. Null texts become empty, since a
// std::string must not be assigned from a null pointer.
class RecordedOverlays final : public kiv::patcherview::DesktopOverlayFactory {
public:
    void clue(bool headlineShown, const char *headline, const char *text) override
    {
        shown++;
        shownHeadline = headlineShown;
        this->headline = headline ? headline : "";
        this->text = text ? text : "";
    }
    int shown = 0;
    bool shownHeadline = false;
    std::string headline, text;
};

} // namespace

// The view is a counted-out kiv object released with freeobject, while the surface belongs to the
// unique_ptr; the free function controls the order in which the two go.
struct kiv_surface_test {
    SurfaceView *view;
    std::unique_ptr<PatcherComponent> surface;
};

extern "C" KIV_EXPORT kiv_surface_test *kiv_surface_test_new(void *patcher, int width, int height, int locked,
                                                             int presentation)
{
    auto *t = new kiv_surface_test;
    // No C++ constructor runs for this memory, so the fields after the header are given their
    // values one by one before the surface is built and can read them.
    t->view = static_cast<SurfaceView *>(object_alloc(surfaceview_class()));
    t->view->patcher = patcher;
    t->view->nextview = nullptr;
    t->view->zoomfactor = 1.0;
    t->view->locked = char(locked != 0);
    t->view->presentation = char(presentation != 0);
    t->view->grid = 0;
    t->view->ismappingenabled = 0;
    t->view->autolockunselected = 0;
    t->view->operateselected = 1;
    t->view->unlockedinteraction = 0;
    t->view->owner = nullptr;
    t->view->surface = nullptr;
    t->view->gridsnap = t->view->snaptoobjects = 0;
    t->view->keydelegate = nullptr;
    t->view->keydelegate_serial = 0;
    if (patcher) {
        // The former last view is fetched before the append, as afterwards the last entry would be
        // the new view itself. It is linked to the new view if it has a nextview attribute.
        kiv_linklist *views = jpatcher_viewlist(patcher);
        if (void *last = linklist_getindex(views, linklist_getsize(views) - 1))
            if (object_attr_get(last, gensym("nextview")))
                object_attr_setobj(last, gensym("nextview"), t->view);
        linklist_append(views, t->view);
    }
    t->surface = std::make_unique<PatcherComponent>(patcher, t->view);
    // Set after the constructor has returned, so messages the view gets during construction find
    // no half-built surface.
    t->view->surface = t->surface.get();
    t->surface->setSize(width, height);
    // The content bounds are worked out last, once the surface has its size and its components.
    t->surface->populate();
    t->surface->updateContentBounds();
    return t;
}

extern "C" KIV_EXPORT void kiv_surface_test_free(kiv_surface_test *t)
{
    if (!t)
        return;
    // Cleared first, so that messages reaching the view while the surface is being destroyed find
    // null instead of a dying component.
    t->view->surface = nullptr;
    // The surface goes while the view still exists, because it was built with the view's address.
    t->surface.reset();
    // The patcher may have been freed before the handle; its view list is then not touched.
    // Otherwise the view leaves the list before it is freed.
    if (t->view->patcher && !object_isnogood(t->view->patcher))
        linklist_chuckobject(jpatcher_viewlist(t->view->patcher), t->view);
    freeobject(t->view);
    delete t;
}

extern "C" KIV_EXPORT void *kiv_surface_test_view(kiv_surface_test *t)
{
    return t->view;
}

extern "C" KIV_EXPORT const char *kiv_surface_test_layer(kiv_surface_test *t, int i)
{
    PatcherComponent &s = *t->surface;
    // JUCE keeps children from back to front, so index 0 is the rearmost layer. An index out of
    // range gives null, which can end a caller's loop.
    juce::Component *c = i >= 0 && i < s.canvas()->getNumChildComponents() ? s.canvas()->getChildComponent(i) : nullptr;
    if (!c)
        return nullptr;
    if (c == s.backgroundLayer.get())
        return "background";
    if (c == s.foregroundLayer.get())
        return "foreground";
    if (c == s.cordLayer.get())
        return "cord";
    if (c == s.guideLayer.get())
        return "guide";
    if (c == s.handleLayer.get())
        return "handle";
    if (c == s.badgeLayerComponent.get())
        return "badge";
    return "other";
}

extern "C" KIV_EXPORT const char *kiv_surface_test_listener(kiv_surface_test *t, int i)
{
    const auto &l = t->surface->getListeners();
    // The range is checked before the index is reversed, since the unsigned subtraction below
    // would wrap. With three listeners, 0 reads entry 2, 2 reads entry 0, and 3 is turned away.
    if (i < 0 || size_t(i) >= l.size())
        return nullptr;
    return l[l.size() - 1 - size_t(i)]->listenerName(); // newest first
}

extern "C" KIV_EXPORT void kiv_surface_test_canvas(kiv_surface_test *t, int *x, int *y, int *w, int *h)
{
    const juce::Rectangle<int> b = t->surface->canvas()->getBounds();
    *x = b.getX();
    *y = b.getY();
    *w = b.getWidth();
    *h = b.getHeight();
}

extern "C" KIV_EXPORT void kiv_surface_test_content(kiv_surface_test *t, int *w, int *h)
{
    *w = t->surface->content->getWidth();
    *h = t->surface->content->getHeight();
}

extern "C" KIV_EXPORT void kiv_surface_test_view_position(kiv_surface_test *t, int *x, int *y)
{
    const juce::Point<int> p = t->surface->viewport->getViewPosition();
    *x = p.x;
    *y = p.y;
}

extern "C" KIV_EXPORT void kiv_surface_test_set_view_position(kiv_surface_test *t, int x, int y)
{
    t->surface->viewport->setViewPosition(x, y);
}

extern "C" KIV_EXPORT void kiv_surface_test_visible_size(kiv_surface_test *t, int *w, int *h)
{
    *w = t->surface->viewport->getViewWidth();
    *h = t->surface->viewport->getViewHeight();
}

extern "C" KIV_EXPORT void kiv_surface_test_patcher_to_content(kiv_surface_test *t, double x, double y, int *ox,
                                                               int *oy)
{
    PatcherViewTransform::patcherToComponent(t->surface->zoomState(), t->surface->content.get(), x, y, ox, oy);
}

extern "C" KIV_EXPORT void kiv_surface_test_patcher_to_canvas(kiv_surface_test *t, double x, double y, int *ox,
                                                              int *oy)
{
    const juce::Point<int> p = t->surface->patcherToCanvas(x, y);
    *ox = p.x;
    *oy = p.y;
}

extern "C" KIV_EXPORT void kiv_surface_test_local_to_patcher(kiv_surface_test *t, int x, int y, double *px,
                                                             double *py)
{
    const kiv_pt p = t->surface->localToPatcher({x, y});
    *px = p.x;
    *py = p.y;
}

// The answer tells where the box's component sits: 0 when it has none, 1 on the foreground layer,
// 2 on the background layer, 3 anywhere else. With 0 the outputs are left untouched; each of them
// may be null.
extern "C" KIV_EXPORT int kiv_surface_test_box(kiv_surface_test *t, void *box, int *x, int *y, int *w, int *h,
                                               int *index, int *visible)
{
    BoxComponent *c = t->surface->getBoxComponent(box);
    if (!c)
        return 0;
    const juce::Rectangle<int> b = c->getBounds();
    if (x)
        *x = b.getX();
    if (y)
        *y = b.getY();
    if (w)
        *w = b.getWidth();
    if (h)
        *h = b.getHeight();
    juce::Component *parent = c->getParentComponent();
    // The index counts within the component's own parent, so it compares only boxes of the same
    // layer; -1 means no parent.
    if (index)
        *index = parent ? parent->getIndexOfChildComponent(c) : -1;
    if (visible)
        *visible = c->isVisible() ? 1 : 0;
    if (parent == t->surface->foregroundLayer.get())
        return 1;
    return parent == t->surface->backgroundLayer.get() ? 2 : 3;
}

// Returns 0 and leaves the output alone when the cord has no component, so a hidden cord (1,
// visible 0) can be told from a missing one.
extern "C" KIV_EXPORT int kiv_surface_test_cord(kiv_surface_test *t, void *cord, int *visible)
{
    PatchlineComponent *c = t->surface->getPatchlineComponent(cord);
    if (!c)
        return 0;
    if (visible)
        *visible = c->isVisible() ? 1 : 0;
    return 1;
}

extern "C" KIV_EXPORT int kiv_surface_test_box_count(kiv_surface_test *t)
{
    return int(t->surface->boxComponents.size());
}

extern "C" KIV_EXPORT int kiv_surface_test_cord_count(kiv_surface_test *t)
{
    return int(t->surface->cordComponents.size());
}

extern "C" KIV_EXPORT long kiv_surface_test_cord_refreshes(kiv_surface_test *t)
{
    return t->surface->cordRefreshes;
}

extern "C" KIV_EXPORT long kiv_surface_test_bounds_updates(kiv_surface_test *t)
{
    return t->surface->boundsUpdates;
}

extern "C" KIV_EXPORT void kiv_surface_test_update_bounds(kiv_surface_test *t)
{
    t->surface->updateContentBounds();
}

extern "C" KIV_EXPORT int kiv_surface_test_bounds_pending(kiv_surface_test *t)
{
    // Asks whether the deferred bounds update is queued, without running it.
    return qelem_isset(static_cast<kiv_qelem *>(t->surface->boundsUpdate));
}

extern "C" KIV_EXPORT double kiv_surface_test_zoom(kiv_surface_test *t)
{
    return t->surface->getZoom();
}

extern "C" KIV_EXPORT int kiv_surface_test_set_zoom(kiv_surface_test *t, double zoom)
{
    const kiv_err e = t->surface->setZoom(zoom);
    // The view takes the zoom the surface reports rather than the one requested, so the two agree
    // even if the surface did not accept the value as given.
    t->view->zoomfactor = t->surface->getZoom();
    return int(e);
}

extern "C" KIV_EXPORT int kiv_surface_test_select_boxes(kiv_surface_test *t, kiv_atom_long ac, kiv_atom *av)
{
    t->surface->selectBoxes(ac, av);
    return t->surface->getSelectedBoxCount();
}

extern "C" KIV_EXPORT int kiv_surface_test_select_lines(kiv_surface_test *t, kiv_atom_long ac, kiv_atom *av)
{
    t->surface->selectLines(ac, av);
    return t->surface->getSelectedCordCount();
}

extern "C" KIV_EXPORT int kiv_surface_test_add_boxes(kiv_surface_test *t, kiv_atom_long ac, kiv_atom *av)
{
    t->surface->addBoxesToSelection(ac, av);
    return t->surface->getSelectedBoxCount();
}

extern "C" KIV_EXPORT int kiv_surface_test_box_selected(kiv_surface_test *t, void *box)
{
    BoxComponent *c = t->surface->getBoxComponent(box);
    return c && c->isSelected() ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_surface_test_hover(kiv_surface_test *t, void *box)
{
    // A null box clears the hover target.
    t->surface->setHoverTarget(box ? t->surface->getBoxComponent(box) : nullptr, kHoverBox, 0);
}

extern "C" KIV_EXPORT int kiv_surface_test_hovered(kiv_surface_test *t)
{
    return t->surface->hoverTarget ? 1 : 0;
}

// Writes the state of a press in progress straight into the surface, with no mouse event sent. It
// lets a test examine how such a press is ended or abandoned without going through the listeners
// that would start it.
extern "C" KIV_EXPORT void kiv_surface_test_press(kiv_surface_test *t, void *box, int x, int y, int transaction)
{
    PatcherComponent &s = *t->surface;
    BoxComponent *c = s.getBoxComponent(box);
    s.pressActive = true;
    s.pressedComponent = c;
    s.pressSourceType = 1;
    // Type 1 is the mouse, as in InputState::eventSource, and the index is that of the main mouse,
    // so the recorded source matches real events from it.
    s.pressSourceIndex = juce::Desktop::getInstance().getMainMouseSource().getIndex();
    s.pressPoint = {x, y};
    s.pressKind = 1;
    s.moving = true;
    s.transformRunning = true;
    // A box without a component still gives an active press, but one with no pressed component and
    // nothing added to the boxes being moved.
    if (c)
        s.transformBoxes.push_back(c);
    // The transaction is marked open only if the controller accepted it, so that the surface does
    // not later close one it never began.
    if (transaction && jpatchercontroller_begintransactionname(s.controller, "Move") == 0)
        s.transactionOpen = true;
}

extern "C" KIV_EXPORT void kiv_surface_test_press_state(kiv_surface_test *t, int *active, int *transaction,
                                                        long *edits, long *enddrags, int *moving)
{
    // The transaction is read from the controller and not from the surface's own flag, so the
    // answer shows whether one is really open there.
    PatcherComponent &s = *t->surface;
    *active = s.pressActive ? 1 : 0;
    *transaction = jpatchercontroller_gettransactionname(s.controller) ? 1 : 0;
    *edits = s.editsStarted;
    *enddrags = s.endDragSent;
    *moving = s.moving ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_surface_test_drag_cord(kiv_surface_test *t, void *cord)
{
    t->surface->draggedCords.push_back(cord);
}

extern "C" KIV_EXPORT int kiv_surface_test_dragged_cords(kiv_surface_test *t)
{
    return int(t->surface->draggedCords.size());
}

extern "C" KIV_EXPORT kiv_graphics_test_image *kiv_surface_test_paint(kiv_surface_test *t, long *gridmarks)
{
    PatcherComponent &s = *t->surface;
    // Each side is at least one pixel, so a surface of zero size still gets a valid image. The
    // image is handed to the caller.
    kiv_graphics_test_image *img =
        kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, std::max(1, s.getWidth()), std::max(1, s.getHeight()));
    if (!img)
        return nullptr;
    kiv_surface_test_paint_into(t, img);
    // Read after the painting, since it is the drawing of the content that brings the count up to
    // date.
    if (gridmarks)
        *gridmarks = s.content->gridMarks;
    return img;
}

extern "C" KIV_EXPORT void kiv_surface_test_paint_into(kiv_surface_test *t, kiv_graphics_test_image *img)
{
    auto *g = static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    // Painting may change the clip, origin and colours; the saved state lets the same image be
    // painted into again.
    g->saveState();
    // The second argument makes JUCE ignore the surface's own alpha level, so the image shows it
    // at full strength.
    t->surface->paintEntireComponent(*g, true);
    g->restoreState();
}

namespace {

PatcherLayerComponent::PatcherLayerComponentImage *cord_cache(kiv_surface_test *t)
{
    // Gives null when the layer has no cached image or one of another class, which both callers
    // check for.
    return dynamic_cast<PatcherLayerComponent::PatcherLayerComponentImage *>(
        t->surface->cordLayer->getCachedComponentImage());
}

} // namespace

extern "C" KIV_EXPORT void kiv_surface_test_cord_cache_reset(kiv_surface_test *t)
{
    if (auto *c = cord_cache(t)) {
        // Drops the stored pixels and marks everything as out of date, so the next paint has to
        // draw the cords afresh.
        c->releaseResources();
        c->invalidateAll();
    }
}

extern "C" KIV_EXPORT long kiv_surface_test_cord_cache_redraws(kiv_surface_test *t)
{
    auto *c = cord_cache(t);
    // -1 means there is no such cache, as distinct from 0, a cache that has not redrawn yet.
    return c ? c->redraws : -1;
}

extern "C" KIV_EXPORT kiv_graphics_test_image *kiv_surface_test_paint_box_image(kiv_surface_test *t, void *box,
                                                                                int standard, double alpha)
{
    BoxComponent *c = t->surface->getBoxComponent(static_cast<kiv_jbox *>(box));
    // The box must already be buffered and have at least one pixel each way, because the drawing
    // below goes through its cached image.
    if (!c || !c->getCachedComponentImage() || c->getWidth() < 1 || c->getHeight() < 1)
        return nullptr;
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, c->getWidth(), c->getHeight());
    if (!img)
        return nullptr;
    if (standard) {
        // The box's image is removed first, as JUCE creates its standard one only when none is
        // set. The cast selects JUCE's own setBufferedToImage, so the same box can be compared in
        // both kinds of buffering.
        c->setCachedComponentImage(nullptr);
        static_cast<juce::Component *>(c)->setBufferedToImage(true);
    }
    const float before = c->getAlpha();
    c->setAlpha(float(alpha));
    auto *g = static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    g->saveState();
    // The backdrop runs from orange at the top left to teal at the bottom right, so the result at
    // a partial alpha depends on the position and blending differences show.
    g->setGradientFill(juce::ColourGradient(juce::Colours::orange, 0, 0, juce::Colours::teal, float(c->getWidth()),
                                            float(c->getHeight()), false));
    g->fillAll();
    c->getCachedComponentImage()->paint(*g);
    g->restoreState();
    // The alpha and the buffering were changed on the live component, so both are put back before
    // returning.
    c->setAlpha(before);
    if (standard) {
        c->setCachedComponentImage(nullptr);
        c->setBufferedToImage(true);
    }
    return img;
}

extern "C" KIV_EXPORT kiv_graphics_test_image *kiv_surface_test_paint_layer(kiv_surface_test *t, int which, int toolkit,
                                                                            int cover)
{
    PatcherComponent &s = *t->surface;
    // The order fixes the meaning of which: 0 background, 1 foreground, 2 cords.
    PatcherLayerComponent *layers[] = {s.backgroundLayer.get(), s.foregroundLayer.get(), s.cordLayer.get()};
    if (which < 0 || which > 2)
        return nullptr;
    PatcherLayerComponent &layer = *layers[which];
    kiv_graphics_test_image *img =
        kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, std::max(1, s.getWidth()), std::max(1, s.getHeight()));
    if (!img)
        return nullptr;
    struct Cover final : juce::Component {
        // (its lower half is left unpainted, so what it hides shows as a hole)
        void paint(juce::Graphics &g) override
        {
            g.setColour(juce::Colours::red);
            g.fillRect(getLocalBounds().removeFromTop(getHeight() / 2));
        }
    };
    std::unique_ptr<Cover> c;
    // A cover index outside the layer's children, such as -1, paints the layer without a cover.
    if (cover >= 0 && cover < layer.getNumChildComponents()) {
        juce::Rectangle<int> r = layer.getChildComponent(cover)->getBounds();
        // With a child before it, the area spans that child and the one at the index, so the cover
        // can overlap both.
        if (cover > 0)
            r = r.getUnion(layer.getChildComponent(cover - 1)->getBounds());
        c = std::make_unique<Cover>();
        c->setOpaque(true);
        // A quarter is taken off each side, leaving the middle half: an area of 80 x 40 is reduced
        // by 20 and 10 to 40 x 20. Parts of the boxes therefore remain visible around the cover.
        c->setBounds(r.reduced(r.getWidth() / 4, r.getHeight() / 4));
        // Inserted at the index, the cover lies above the child before it and below the one that
        // held the index. It is added hidden and has to be made visible separately.
        layer.addChildComponent(*c, cover);
        c->setVisible(true);
    }
    auto *g = static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    g->saveState();
    // The image has the surface's coordinates, so the origin moves to where the layer lies on the
    // surface. The clip comes second and is given in the layer's coordinates, which hold from then
    // on.
    g->setOrigin(s.getLocalPoint(&layer, juce::Point<int>()));
    g->reduceClipRegion(layer.getLocalArea(&s, s.getLocalBounds()));
    if (toolkit)
        layer.paintEntireComponent(*g, true);
    else
        PatcherLayerComponent::paintLayer(layer, *g);
    g->restoreState();
    // The cover is taken out again before its unique_ptr deletes it, so the layer keeps the
    // children it had.
    if (c)
        layer.removeChildComponent(c.get());
    return img;
}

extern "C" KIV_EXPORT void kiv_surface_test_scroll(kiv_surface_test *t, int x, int y, int ms, int *steps, int *endx,
                                                   int *endy)
{
    PatcherViewport &v = *t->surface->viewport;
    v.scrollToPosition(x, y, ms);
    int n = 0;
    // The animation is stepped by hand, waiting the timer's interval and calling its callback, so
    // no message loop is needed. The limit of 1000 steps ends the loop even if the viewport never
    // reports that it has finished; a scroll that starts no animation gives 0 steps.
    while (v.animating() && n < 1000) {
        juce::Thread::sleep(v.getTimerInterval());
        v.timerCallback();
        n++;
    }
    *steps = n;
    *endx = v.getViewPositionX();
    *endy = v.getViewPositionY();
}

extern "C" KIV_EXPORT void kiv_surface_test_set_fadetime(int ms)
{
    patcherview_setfadetime(ms);
}

extern "C" KIV_EXPORT void kiv_surface_test_scrollbars(int *width, int *fade)
{
    PatcherLookAndFeel *l = patcherlookandfeel_instance();
    *width = l->getDefaultScrollbarWidth();
    *fade = l->getScrollbarFadeDelay();
}

extern "C" KIV_EXPORT void kiv_surface_test_set_pointer(int x, int y)
{
    g_pointer.x = x;
    g_pointer.y = y;
    // The fake stays installed for every surface until kiv_surface_test_reset_pointer is called;
    // later calls just move it.
    kiv::patcherview::set_input_state(&g_pointer);
}

extern "C" KIV_EXPORT void kiv_surface_test_reset_pointer(void)
{
    kiv::patcherview::set_input_state(nullptr);
}

extern "C" KIV_EXPORT void kiv_surface_test_patcher_to_screen(kiv_surface_test *t, double x, double y, int *sx,
                                                              int *sy)
{
    const juce::Point<int> p = t->surface->patcherToTopLevel(x, y);
    *sx = p.x;
    *sy = p.y;
}

extern "C" KIV_EXPORT int kiv_surface_test_tooltip(kiv_surface_test *t, char *out, int size)
{
    const juce::String s = t->surface->getTooltip();
    if (out && size > 0) {
        // strncpy adds no terminator when the text fills the space, so the last byte is set by
        // hand: a size of 8 holds at most 7 bytes of text.
        std::strncpy(out, s.toRawUTF8(), size_t(size) - 1);
        out[size - 1] = 0;
    }
    // The length counts characters while the buffer holds UTF-8 bytes, so an accented letter
    // counts as 1 here but takes two bytes there.
    return s.length();
}

extern "C" KIV_EXPORT double kiv_surface_test_plain_transforms(int count, double zoom)
{
    // kept for the rest of the run (never destroyed after the toolkit)
    static auto &plain = *new std::vector<std::unique_ptr<juce::Component>>;
    static auto &holder = *new juce::Component;
    // The pool only grows, so a repeated run with the same count measures the transforms and not
    // the creation of components.
    while (int(plain.size()) < count) {
        plain.push_back(std::make_unique<juce::Component>());
        // The size is read after the insertion: the first component lands at (70, 0) and the
        // fortieth starts the next row at (0, 24).
        plain.back()->setBounds(int(plain.size() % 40) * 70, int(plain.size() / 40) * 24, 60, 22);
        holder.addChildComponent(*plain.back());
    }
    double sum = 0;
    const auto m = juce::AffineTransform::scale(float(zoom));
    for (int i = 0; i < count; i++) {
        plain[size_t(i)]->setTransform(m);
        // Reading the transformed bounds makes the work count and gives a result to check: at zoom
        // 2 each 60-wide component adds 120.
        sum += plain[size_t(i)]->getBoundsInParent().getWidth();
    }
    return sum;
}

extern "C" KIV_EXPORT void kiv_surface_test_plain_union(const kiv_rect *r, int n, kiv_rect *out)
{
    juce::Rectangle<double> u;
    for (int i = 0; i < n; i++) {
        const juce::Rectangle<double> b(r[i].x, r[i].y, r[i].width, r[i].height);
        // The first rectangle is taken whole, so the empty starting value plays no part. (0, 0,
        // 10, 10) and (20, 5, 10, 10) give (0, 0, 30, 15); with n 0 the result is all zeros.
        u = i == 0 ? b : u.getUnion(b);
    }
    *out = {u.getX(), u.getY(), u.getWidth(), u.getHeight()};
}

extern "C" KIV_EXPORT void kiv_surface_test_plain_selection(int count, int first, int n)
{
    static auto &items = *new std::vector<std::unique_ptr<juce::Component>>;
    static auto &set = *new juce::SelectedItemSet<juce::Component *>;
    while (int(items.size()) < count) {
        items.push_back(std::make_unique<juce::Component>());
        // The set holds bare pointers, so each item carries its zero-based position as a property
        // for the range test below.
        items.back()->getProperties().set("index", int(items.size()) - 1);
    }
    // The range is cut at count: with count 10, first 8 and n 5 the items 8 and 9 end up selected.
    const int end = std::min(count, first + n);
    // Runs from the end, because deselecting removes an entry and would shift the ones still to be
    // visited in a forward loop.
    for (int i = set.getNumSelected(); i-- > 0;) {
        juce::Component *c = set.getSelectedItem(i);
        const int index = int(c->getProperties()["index"]);
        if (index < first || index >= end)
            set.deselect(c);
    }
    for (int i = std::max(0, first); i < end; i++)
        set.addToSelection(items[size_t(i)].get());
}

extern "C" KIV_EXPORT int kiv_surface_test_clue(kiv_surface_test *t, void *box, int *headlineShown, char *headline,
                                                char *text, int size)
{
    BoxComponent *c = t->surface->getBoxComponent(box);
    if (!c)
        return 0;
    RecordedOverlays rec;
    // The recorder lives on the stack, so it is installed just around the one call and the
    // built-in overlays are back before it goes out of scope.
    kiv::patcherview::set_desktop_overlays(&rec);
    c->showClue();
    kiv::patcherview::set_desktop_overlays(nullptr);
    *headlineShown = rec.shownHeadline ? 1 : 0;
    if (size > 0) {
        std::strncpy(headline, rec.headline.c_str(), size_t(size) - 1);
        headline[size - 1] = 0;
        std::strncpy(text, rec.text.c_str(), size_t(size) - 1);
        text[size - 1] = 0;
    }
    // The number of clue calls made, so 0 can mean that the box has no component or that it showed
    // nothing; in the first case the outputs are untouched.
    return rec.shown;
}
